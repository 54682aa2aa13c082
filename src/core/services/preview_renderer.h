#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/utils/notifier.h"

class QProcess;

namespace vireo {

// The template preview's renderer program (vireo-preview): a process of its
// own that hosts a web engine and speaks a line protocol over its standard
// input and output, so that the agent keeps none of the engine's memory once
// the renderer has ended. This service starts it, hands it one page at a
// time, lets it go and reaps it; the screens only ask for pages.
//
// - A newer page() supersedes every older one not yet answered: the older
//   calls resume with nothing (on a later turn) and their drawings, if the
//   renderer was already at one, are dropped.
// - A renderer that ended or did not answer within the timeout is gone; the
//   calls waiting fail, and the next start() or page() starts a new one.
// - A renderer that answers that the computer has nothing to draw with (the
//   Windows runtime missing) ends; runtimeMissing() says so until the next
//   start.
// - release() ends the renderer and lets the calls waiting go with nothing,
//   without waiting for the process: its input is closed, which tells it to
//   end, and one still there `exitWait` later is killed. The destructor
//   releases.
class PreviewRenderer final : public QObject {
    Q_OBJECT

public:
    // Why a start or a page failed; the screen says it in the operator's words.
    enum class Failure {
        failedToStart,     // the program could not be run (detail: the system's reason)
        endedAtStart,      // it ended before it was ready (exitCode; crashed: none)
        ended,             // it ended while it was drawing or waiting
        noAnswer,          // it did not answer within the timeout
        runtimeMissing,    // it said this computer has no runtime to draw with
        engineUnavailable, // it said it cannot draw here, for another reason
        notDrawn,          // it answered that it could not draw the page
    };
    class Error final : public std::runtime_error {
    public:
        Error(Failure why, std::optional<int> code = std::nullopt, QString about = {});
        Failure failure;
        std::optional<int> exitCode;
        QString detail;
    };
    // A drawn page: the PNG as the renderer sent it, and the page's plain text.
    struct Page {
        QByteArray png;
        QString text;
    };

    static constexpr std::chrono::milliseconds defaultExitWait{3000};

    // `timeout` bounds the renderer's start and each page's drawing;
    // `arguments` are its command line.
    explicit PreviewRenderer(QString program, std::chrono::milliseconds timeout, QStringList arguments = {},
                             std::chrono::milliseconds exitWait = defaultExitWait, QObject* parent = nullptr);
    ~PreviewRenderer() override;

    // Whether the program is there to be started.
    bool installed() const;
    // Starts the renderer unless it runs, and resumes once it is ready (or
    // released). Throws Error when it cannot start.
    QCoro::Task<void> start();
    // The page drawn from `html` at `width` CSS pixels and `pixelRatio`;
    // nothing when a newer page() superseded it or the renderer was released.
    // Starts the renderer when it does not run. Throws Error.
    QCoro::Task<std::optional<Page>> page(QString html, int width, qreal pixelRatio);
    void release();

    // Whether a renderer runs and is ready for pages.
    bool isReady() const { return m_state == State::ready; }
    // The renderer's process id while it runs, else 0.
    qint64 processId() const;
    bool runtimeMissing() const { return m_runtimeMissing; }

private:
    enum class State { stopped, starting, ready };
    struct Ticket;
    using TicketPtr = std::shared_ptr<Ticket>;
    struct InFlight {
        qint64 id = 0;
        TicketPtr ticket;  // empty once superseded: its drawing is dropped
    };

    void startRenderer();
    void readAnswers();
    void handleAnswer(const QByteArray& line);
    void sendNext();
    // Ends the renderer without waiting for it; the calls waiting fail with
    // `failure`, or are let go when there is none.
    void stopRenderer(std::optional<Error> failure);
    void settle(const TicketPtr& ticket, std::optional<Page> page, std::optional<Error> failure);
    void settleAll(const std::optional<Error>& failure);
    void rendererEnded(const Error& failure);

    QString m_program;
    QStringList m_arguments;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_exitWait;
    State m_state = State::stopped;
    bool m_runtimeMissing = false;
    QProcess* m_process = nullptr;
    // Runs while the renderer is starting or drawing: when it fires, the
    // renderer has stopped answering.
    QTimer m_answerDue;
    QList<TicketPtr> m_startWaiters;
    TicketPtr m_waiting;  // the newest page, not sent yet
    std::optional<InFlight> m_inFlight;
    qint64 m_nextRequestId = 1;
    // Told whenever a ticket is settled; the calls wait for theirs with it.
    Notifier m_settled;
};

}  // namespace vireo
