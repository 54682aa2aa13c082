#pragma once

#include <QApplication>

namespace vireo {

class AppLogger;
class ErrorReporter;

// The application object: an exception escaping an event handler is logged
// and reported, and the event counts as handled instead of ending the program.
class VireoApplication final : public QApplication {
    Q_OBJECT

public:
    VireoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Sends critical toolkit messages to the error reporter before handing them
// to the handler installed earlier, and routes failures nobody waits for to
// the log (whose error lines are reported). A message written on another
// thread is reported from the main thread, where the reporter lives.
void installErrorHooks(AppLogger& logger, ErrorReporter& reporter);

}  // namespace vireo
