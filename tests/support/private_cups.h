#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vireo::test {

// A CUPS daemon of its own: its configuration, spool and logs live in one
// folder and it answers only on a local socket there, so the machine's
// spooler and its queues are never touched. Stopped when destroyed.
class PrivateCups final {
public:
    static QString daemonPath();
    static QString adminPath();
    // Whether cupsd and lpadmin are installed; without them nothing here runs.
    static bool installed();

    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the daemon with its files in a folder of its own, removed when
    // this is destroyed; empty when it answers, else what went wrong.
    QString start();
    // A raw queue (no driver, no filter) whose device is a TCP listener on
    // 127.0.0.1:`port`; empty when it was added, else lpadmin's complaint.
    QString addRawQueue(const QString& name, quint16 port);
    // The same with a driver: a PPD file of the test's own, which makes CUPS
    // filter what is not sent raw.
    QString addDriverQueue(const QString& name, quint16 port);
    // cupsdisable / cupsenable on a queue: the queue holds its jobs while
    // paused. Empty when done, else the tool's complaint.
    QString pause(const QString& name);
    QString resume(const QString& name);
    // What CUPS_SERVER must hold for a client to reach this daemon.
    QString socketPath() const;
    // The end of the daemon's error log, to explain a failure.
    QString log() const;
    // The daemon's first complaint about a job (a backend that could not
    // read the spool file, say), which means nothing will reach the queue's
    // device; empty while no job went wrong.
    QString jobError() const;

private:
    QString lpadmin(const QStringList& arguments) const;
    QString runTool(const QString& program, const QStringList& arguments) const;
    // The daemon's folder; empty before start().
    QString root() const;
    QString errorLog() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QProcess m_daemon;
};

}  // namespace vireo::test
