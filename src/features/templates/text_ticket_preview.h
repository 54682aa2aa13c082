#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace vireo {

class TicketPaper;

// The ticket as the server renders it in plain text, for computers without
// the web engine: the lines in the theme's monospace face on a white paper
// strip exactly as wide as the ticket's columns, scrolling when the ticket is
// long, and a line saying that the full preview needs the Windows web view.
class TextTicketPreview final : public QWidget {
    Q_OBJECT

public:
    // The usual roll's width, for an answer that does not give its own.
    static constexpr int kDefaultColumns = 42;

    explicit TextTicketPreview(QWidget* parent = nullptr);
    ~TextTicketPreview() override;

    // Shows `text` at `widthChars` characters a line; absent, or a width no
    // roll has, means kDefaultColumns.
    void setTicket(const QString& text, std::optional<qint64> widthChars);
    // Whether the line over the paper (why the preview is text) is shown:
    // not where a note of the view that holds it already says why.
    void setNoteShown(bool shown);

    int columns() const;
    // The ticket's lines as the paper shows them, wrapped at columns().
    QStringList lines() const;
    // The face the lines are drawn in, and the width the paper gives them
    // (in logical pixels).
    QFont ticketFont() const;
    qreal lineWidth() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPaper();
    void retranslate();

    QScrollArea* m_scroll;
    TicketPaper* m_paper;
    QLabel* m_note;
};

}  // namespace vireo
