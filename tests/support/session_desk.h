#pragma once

#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QDebug>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/models/agent_credential.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"
#include "widgets/toast.h"

namespace vireo::test {

// The focusable widgets under `root` (shown, enabled, reachable with Tab)
// that a screen reader could not name: their class and object names.
inline QStringList unnamedFocusable(QWidget* root) {
    QStringList unnamed;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        if (widget->focusProxy() != nullptr) continue;  // its proxy is the one focused
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible != nullptr && !accessible->text(QAccessible::Name).trimmed().isEmpty()) continue;
        unnamed << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
    }
    if (!unnamed.isEmpty()) qWarning() << "unnamed:" << unnamed;
    return unnamed;
}

// Where Tab takes the keyboard inside `root`, from the control that has
// focus: each control reached, in order, until focus comes back to where it
// started (a closed loop) or leaves `root` (then the last entry is null), at
// most `limit` presses. Compared with `focusable(root)` it tells whether every
// control can be reached without a mouse.
inline QList<QWidget*> tabWalk(QWidget* root, int limit = 60) {
    QList<QWidget*> walk;
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr || !root->isAncestorOf(start)) return walk;
    walk << start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == start) break;
        if (now == nullptr || !root->isAncestorOf(now)) {
            walk << nullptr;
            break;
        }
        walk << now;
    }
    return walk;
}

// What Tab should reach under `root`: shown, enabled, taking Tab focus.
inline QSet<QWidget*> focusable(QWidget* root) {
    QSet<QWidget*> all;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        all.insert(widget->focusProxy() != nullptr ? widget->focusProxy() : widget);
    }
    return all;
}

// What keeps `root` from being used without a mouse, from the control that
// has focus: controls a screen reader cannot name, Tab leaving `root` or not
// coming back, controls Tab never reaches. Empty when none.
inline QStringList keyboardProblems(QWidget* root) {
    const auto describe = [](const QWidget* widget) {
        return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
    };
    QStringList problems;
    for (const QString& unnamed : unnamedFocusable(root)) problems << QStringLiteral("unnamed ") + unnamed;
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !root->isAncestorOf(focused)) {
        // Start from its first control, as Tab from the window would.
        root->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(root->window())) return problems << QStringLiteral("its window is not active");
        const QSet<QWidget*> controls = focusable(root);
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (controls.contains(widget)) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    const QList<QWidget*> walk = tabWalk(root);
    if (walk.isEmpty()) return problems << QStringLiteral("nothing in it has focus");
    if (walk.contains(nullptr)) problems << QStringLiteral("Tab leaves it after ") + describe(walk.at(walk.size() - 2));
    QSet<QWidget*> reached(walk.cbegin(), walk.cend());
    for (QWidget* widget : focusable(root)) {
        if (!reached.contains(widget)) problems << QStringLiteral("Tab never reaches ") + describe(widget);
    }
    if (!problems.isEmpty()) qWarning() << "keyboard:" << problems;
    return problems;
}

// The text of the toast on screen, or nothing when none is (or it was
// dismissed).
inline QString toastText() {
    ToastCard* toast = currentToast();
    return toast != nullptr && !toast->dismissed()
               ? toast->findChild<QLabel*>(QStringLiteral("toastMessage"))->text()
               : QString();
}

// What the secure store holds for an agent paired with the server double on
// `host` (agent 7 "Caja principal" of centre 1 "Bar Test").
inline QString credentialText(const char* token, const char* host) {
    const AgentCredential credential{QString::fromLatin1(token), 7, QStringLiteral("Caja principal"), 1,
                                     QStringLiteral("Bar Test"), QStringLiteral("http://") + QLatin1String(host)};
    return QString::fromUtf8(json::dump(credential.toJson()));
}

// A session as the application builds it, over an in-memory secure store and
// a log folder of its own, with the busy counter the screens share.
struct SessionDesk {
    QTemporaryDir dir;
    AppLogger logger{dir.path()};
    InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    BusyController busy;
    std::unique_ptr<SessionController> session;

    // Paired with `host` when a token is given: the session loads that
    // server's configuration; without one it stays unpaired. True once the
    // session has settled.
    bool startSession(const char* token, const char* host, SessionOptions options = {}) {
        if (token != nullptr) secure.values.insert(CredentialStore::kKey, credentialText(token, host));
        options.apiTimeouts = ApiTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)};
        session = std::make_unique<SessionController>(credentials, logger, options);
        session->start();
        const SessionStatus settled = token != nullptr ? SessionStatus::ready : SessionStatus::unauthenticated;
        return QTest::qWaitFor([&] { return session->state().status == settled; }, 5000);
    }
    // The logger writes its queued lines on the next turn of the event loop;
    // they are written first, so that a line logged just now is read.
    QStringList logLines() {
        QCoreApplication::sendPostedEvents(&logger, QEvent::MetaCall);
        return test::logLines(dir.path());
    }
};

}  // namespace vireo::test
