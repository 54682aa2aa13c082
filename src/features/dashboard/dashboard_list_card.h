#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vireo {

class VireoCardHeader;

// A dashboard card: a title with a link at its end, then either one line
// saying there is nothing to list, or rows separated by thin lines.
class DashboardListCard : public QWidget {
    Q_OBJECT

public:
    ~DashboardListCard() override;

    // The screen shares its row out between the cards; a card asks only for
    // the room its contents cannot do without.
    QSize sizeHint() const override;

protected:
    DashboardListCard(const QString& objectName, const QString& linkName, const QString& emptyName, QWidget* parent);

    void setTexts(const QString& title, const QString& link, const QString& nothing);
    // The parent of the rows a card builds.
    QWidget* rowsHost() const { return m_rows; }
    // Replaces the rows (made with rowsHost() as parent); none shows the
    // "nothing" line instead.
    void setRows(const QList<QWidget*>& rows);
    QPushButton* link() const { return m_link; }

private:
    VireoCardHeader* m_header;
    QPushButton* m_link;
    QLabel* m_empty;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
};

}  // namespace vireo
