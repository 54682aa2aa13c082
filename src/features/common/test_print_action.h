#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace vireo {

class BusyController;
class SessionController;

// Asks the server for a test page on a printer, under the busy counter, and
// tells the operator how it went with a toast on the window of `screen`.
// The page itself reaches the printer through the ordinary job flow. A
// refusal while `screen` is still shown becomes an error toast; once it is
// gone nothing is shown. Failures that are not the server's answer (no
// session) reach the caller.
QCoro::Task<void> runTestPrint(QWidget* screen, SessionController& session, BusyController& busy, qint64 printerId,
                               QString printerName);

}  // namespace vireo
