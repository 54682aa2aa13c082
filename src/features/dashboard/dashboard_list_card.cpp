/*
 * Builds the frame that dashboard cards share: a header with a link, a line for an empty list and
 * a host for rows. A derived class sets the texts and makes its row widgets under rowsHost.
 * setRows then places them and switches between the empty line and the rows.
 */
#include "features/dashboard/dashboard_list_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/dashboard/card_link.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {

DashboardListCard::DashboardListCard(const QString& objectName, const QString& linkName, const QString& emptyName,
                                     QWidget* parent)
    : QWidget(parent), m_link(createCardLink(this)), m_empty(new QLabel(this)), m_rows(new QWidget(this)) {
    setObjectName(objectName);
    // Maximum makes the hinted height the upper limit, so the card does not stretch to fill a
    // taller space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    frame->addWidget(card);

    m_link->setObjectName(linkName);
    m_header = new VireoCardHeader(QString(), m_link, card);
    m_empty->setObjectName(emptyName);
    m_empty->setWordWrap(true);
    setKitRole(m_empty, "cardNote");  // a card's only line, inset like its rows
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_empty);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    card->body()->addWidget(m_header);
    card->body()->addWidget(m_empty);
    card->body()->addWidget(m_rows);
}

DashboardListCard::~DashboardListCard() = default;

QSize DashboardListCard::sizeHint() const { return {minimumSizeHint().width(), QWidget::sizeHint().height()}; }

void DashboardListCard::setTexts(const QString& title, const QString& link, const QString& nothing) {
    m_header->setTitle(title);
    m_link->setText(link);
    m_empty->setText(nothing);
}

void DashboardListCard::setRows(const QList<QWidget*>& rows) {
    // Deleting a layout item leaves its widget alive, so the two are deleted separately. Old
    // dividers and rows go; a row that is also in the new list is kept and placed again.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (!rows.contains(item->widget())) delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A line goes before each row but the first, so three rows get two lines.
        if (i > 0) m_rowsLayout->addWidget(new Divider(Divider::Tone::light, m_rows));
        m_rowsLayout->addWidget(rows.at(i));
    }
    m_empty->setVisible(rows.isEmpty());
    m_rows->setVisible(!rows.isEmpty());
}

}  // namespace vireo
