#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace vireo {

class VireoChip;

// One choice among a few, as a row of chips that wraps when narrow. The
// selection is the owner's: a tap only reports the value through `chosen`.
class ChipChoice final : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QString value;
        QString label;
    };

    // Each chip is named `<namePrefix>-<value>` (tests and screenshots find it).
    explicit ChipChoice(QString namePrefix, QWidget* parent = nullptr);
    ~ChipChoice() override;

    // Builds the chips once; later calls only relabel them.
    void setOptions(const QList<Option>& options);
    void setValue(const QString& value);
    QString value() const { return m_value; }

Q_SIGNALS:
    void chosen(const QString& value);

private:
    QString m_namePrefix;
    QString m_value;
    QList<Option> m_options;
    QList<VireoChip*> m_chips;
};

}  // namespace vireo
