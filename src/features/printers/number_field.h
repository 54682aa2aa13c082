#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vireo::printers {

// A labelled whole-number field. Every edit that reads as an integer is
// offered, limited to the field's range, through valueChanged; the text is
// left as typed while the operator types. When the field loses focus it shows
// the value the draft holds (set with setValue), so "250" copies that were
// stored as 99 do not stay on screen as 250; while such a number is typed,
// the allowed range is said under the field.
class NumberField final : public QWidget {
    Q_OBJECT

public:
    explicit NumberField(const QString& label, qint64 value, qint64 lowest, qint64 highest,
                         QWidget* parent = nullptr);
    ~NumberField() override;

    QLineEdit* edit() const { return m_edit; }
    QLabel* rangeNote() const { return m_range; }
    // The value the draft holds now; the text is not touched until focus leaves.
    void setValue(qint64 value) { m_value = value; }

Q_SIGNALS:
    void valueChanged(qint64 value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEdited(const QString& text);

    QLineEdit* m_edit;
    QLabel* m_range;
    qint64 m_value;
    qint64 m_lowest;
    qint64 m_highest;
};

}  // namespace vireo::printers
