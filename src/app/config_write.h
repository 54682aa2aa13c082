#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace vireo {

class AppLogger;
class BusyController;
class HardwareRepository;
class SessionController;

// How a change of the centre's configuration ended.
struct ConfigWriteResult {
    enum class Outcome {
        saved,     // stored, and the configuration reloaded
        conflict,  // the configuration changed elsewhere since the draft was made: nothing was written
        refused,   // the server (or the way to it) said no; `message` says why
    };
    Outcome outcome = Outcome::saved;
    QString message;
};

// The one way a screen changes the configuration on the server. The write is
// sent with the etag of the configuration the operator's draft was based on,
// never the one held at save time: a change made on another computer
// meanwhile is a conflict, not silently reverted. The busy counter is up for
// the whole of it; the log line of a success is written before the reload,
// so that it is never lost; a conflict reloads the configuration (the draft
// stays with the screen, to be applied again); a refusal is logged. Nothing
// here touches a screen: the result reaches one only while it exists.
class ConfigWrite {
public:
    // Sends one change with `etag` as If-Match.
    using Write = std::function<QCoro::Task<void>(HardwareRepository& repository, QString etag)>;
    // The log lines: `saved` as it stands; a refusal as `failed` + ": " + why.
    struct Lines {
        QString saved;
        QString failed;
    };

    ConfigWrite(SessionController& session, BusyController& busy, AppLogger& logger, QString logTag);

    QCoro::Task<ConfigWriteResult> run(QString baseEtag, Write write, Lines lines) const;

private:
    SessionController& m_session;
    BusyController& m_busy;
    AppLogger& m_logger;
    QString m_tag;
};

}  // namespace vireo
