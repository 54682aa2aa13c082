#include "features/templates/text_ticket_preview.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "theme/theme.h"

namespace vireo {

namespace {

// More columns than any roll prints is not a ticket's width.
constexpr qint64 kMostColumns = 255;
// The face shrinks to fit a narrow pane, down to the smallest that still
// reads; below that the paper scrolls sideways instead.
constexpr int kLargestFace = 13;
constexpr int kSmallestFace = 10;
constexpr int kGutter = 16;        // the backdrop around the paper
constexpr int kPaperPadding = 14;  // the paper's margin around the text
constexpr qreal kToothWidth = 8;   // the torn edge at the paper's foot
constexpr qreal kToothDepth = 4;
constexpr qreal kBackdropRadius = 11;  // the preview box's corners, inside its border

// `text` as the paper shows it. A line longer than the ticket is wrapped at
// the column count rather than cut: the printer carries the rest onto the
// next line, and nothing of the ticket is hidden. Columns are counted in
// characters as the reader sees them (an accent typed as a separate mark
// takes no column of its own).
QStringList wrapLines(const QString& text, int columns) {
    QStringList rows = text.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();  // the text ends with a line break
    QStringList lines;
    for (QString row : rows) {
        // Trailing blanks print nothing; a line padded past the edge must not
        // show as an extra empty line.
        while (!row.isEmpty() && row.back().isSpace()) row.chop(1);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, row);
        qsizetype start = 0;
        int count = 0;
        for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
            if (++count < columns || at == row.size()) continue;
            lines.append(row.mid(start, at - start));
            start = at;
            count = 0;
        }
        lines.append(row.mid(start));
    }
    return lines;
}

int columnsOf(std::optional<qint64> widthChars) {
    if (!widthChars || *widthChars < 1 || *widthChars > kMostColumns) return TextTicketPreview::kDefaultColumns;
    return int(*widthChars);
}

QFont ticketFace(int pixelSize) {
    QFont face = typography::mono(pixelSize, colors::text).font;
    // A printer's characters sit one against the other: the interface's
    // extra spacing would widen a 48-column line by a character and a half
    // (where glyph advances are whole pixels, as on Windows, the paper no
    // longer fit the pane and the line ends were cut).
    face.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return face;
}

}  // namespace

// The paper strip: the backdrop's gutter around it, the text inside.
class TicketPaper final : public QWidget {
public:
    explicit TicketPaper(QWidget* parent = nullptr) : QWidget(parent), m_font(ticketFace(kLargestFace)) {
        setObjectName(QStringLiteral("textTicketPaper"));
        relayout();
    }

    void setTicket(QStringList lines, int columns) {
        m_lines = std::move(lines);
        m_columns = columns;
        relayout();
    }

    // The largest face whose columns fit in `room` logical pixels, and the
    // paper's size for it.
    void fitTo(int room) {
        for (int size = kLargestFace; size >= kSmallestFace; --size) {
            m_font = ticketFace(size);
            if (paperWidth() <= room) break;
        }
        relayout();
    }

    const QStringList& lines() const { return m_lines; }
    int columns() const { return m_columns; }
    const QFont& face() const { return m_font; }
    qreal lineWidth() const { return QFontMetricsF(m_font).horizontalAdvance(QString(m_columns, QLatin1Char('0'))); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF strip = QRectF(rect()).adjusted(kGutter + 0.5, kGutter + 0.5, -kGutter - 0.5, -kGutter - 0.5);
        const QPainterPath paper = tornStrip(strip);
        painter.fillPath(paper.translated(0, 2), colors::lines);  // its shadow
        painter.fillPath(paper, colors::surface);
        painter.setPen(QPen(colors::cardEdge, 1));
        painter.drawPath(paper);

        const QFontMetricsF metrics(m_font);
        painter.setFont(m_font);
        painter.setPen(colors::text);
        const qreal left = strip.left() + kPaperPadding;
        const qreal top = strip.top() + kPaperPadding;
        // Only the lines in the part being painted: a long ticket scrolls.
        const qsizetype first = std::max<qsizetype>(0, qsizetype((event->rect().top() - top) / metrics.lineSpacing()));
        for (qsizetype i = first; i < m_lines.size(); ++i) {
            const qreal y = top + qreal(i) * metrics.lineSpacing();
            if (y > event->rect().bottom()) break;
            painter.drawText(QPointF(left, y + metrics.ascent()), m_lines[i]);
        }
    }

private:
    int paperWidth() const { return int(std::ceil(lineWidth())) + 2 * (kPaperPadding + kGutter); }

    void relayout() {
        const QFontMetricsF metrics(m_font);
        const qreal text = qreal(std::max<qsizetype>(1, m_lines.size())) * metrics.lineSpacing();
        resize(paperWidth(), int(std::ceil(text + kToothDepth)) + 2 * (kPaperPadding + kGutter));
        update();
    }

    // The strip with a straight cut at its head and a torn foot.
    static QPainterPath tornStrip(const QRectF& strip) {
        QPainterPath path(strip.topLeft());
        path.lineTo(strip.topRight());
        path.lineTo(strip.right(), strip.bottom() - kToothDepth);
        const int teeth = std::max(1, int(std::lround(strip.width() / kToothWidth)));
        const qreal step = strip.width() / teeth;
        for (int i = 1; i <= teeth; ++i) {
            const qreal x = strip.right() - i * step;
            path.lineTo(x + step / 2, strip.bottom());
            path.lineTo(x, strip.bottom() - kToothDepth);
        }
        path.closeSubpath();
        return path;
    }

    QStringList m_lines;
    int m_columns = TextTicketPreview::kDefaultColumns;
    QFont m_font;
};

TextTicketPreview::TextTicketPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textTicketPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Over the paper, where it is read before the ticket and stays in view
    // however long the ticket is.
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("textTicketNote"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setContentsMargins(kGutter, 12, kGutter, 0);
    typography::body(12.5, 400, colors::textSecondary).applyTo(m_note);
    layout->addWidget(m_note);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    setKitRole(m_scroll, "scrollPage");
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_paper = new TicketPaper();
    m_scroll->setWidget(m_paper);
    // The scroll area fills the widget it is given; the backdrop shows
    // around the paper instead.
    m_paper->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    retranslate();
}

TextTicketPreview::~TextTicketPreview() = default;

void TextTicketPreview::setTicket(const QString& text, std::optional<qint64> widthChars) {
    const int columns = columnsOf(widthChars);
    m_paper->setTicket(wrapLines(text, columns), columns);
    fitPaper();
}

void TextTicketPreview::setNoteShown(bool shown) { m_note->setVisible(shown); }

int TextTicketPreview::columns() const {
    return m_paper->columns();
}

QStringList TextTicketPreview::lines() const {
    return m_paper->lines();
}

QFont TextTicketPreview::ticketFont() const {
    return m_paper->face();
}

qreal TextTicketPreview::lineWidth() const {
    return m_paper->lineWidth();
}

void TextTicketPreview::fitPaper() {
    // The vertical scroll bar's room is always kept: a ticket that grows past
    // the pane's height must not change the face it was fitted with.
    m_paper->fitTo(width() - m_scroll->verticalScrollBar()->sizeHint().width());
}

void TextTicketPreview::retranslate() {
    m_note->setText(tr("Vista previa en texto: la vista completa necesita el visor web de Windows."));
}

void TextTicketPreview::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void TextTicketPreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::page);
    painter.drawRoundedRect(QRectF(rect()), kBackdropRadius, kBackdropRadius);
}

void TextTicketPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPaper();
}

}  // namespace vireo
