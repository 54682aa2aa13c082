/*
 * Shows toasts on a 900 by 600 window and checks that a new one takes the place of the old, and
 * that a replaced, tapped or expired card ends up deleted. Cards are held in QPointer, which turns
 * null when the object is destroyed, so !card proves deletion and not mere hiding.
 */
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "widgets/toast.h"

using namespace vireo;

class TestToast final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newToastReplacesTheOldAtOnce() {
        QWidget window;
        window.resize(900, 600);
        window.show();
        QPointer<ToastCard> first = showVireoToast(&window, QStringLiteral("Impresora guardada"), VireoToastType::success);
        QVERIFY(first);
        QPointer<ToastCard> second = showVireoToast(&window, QStringLiteral("No se pudo guardar"), VireoToastType::error);
        // Runs before the event loop turns again, so the second call itself must have hidden the
        // card. The object still has to exist here; its deletion is awaited next.
        QVERIFY(first->isHidden());  // gone at once, no exit animation
        QTRY_VERIFY(!first);
        QCOMPARE(currentToast(), second.data());
        QCOMPARE(second->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(), QStringLiteral("No se pudo guardar"));
        // Top right, 16 px from the edges, at most 420 wide.
        QTRY_COMPARE(second->y(), 16);
        QCOMPARE(second->x() + second->width(), 900 - 16);
        QVERIFY(second->width() <= 420);
    }

    void tapDismissesOnceAndTheTimerFindsNothing() {
        QWidget window;
        window.resize(900, 600);
        window.show();
        QPointer<ToastCard> card = showVireoToast(&window, QStringLiteral("Hola"), VireoToastType::info);
        QTest::mouseClick(card.data(), Qt::LeftButton);
        QVERIFY(card->dismissed());
        card->dismiss();  // a second dismissal (the 4-s timer) is harmless
        QTRY_VERIFY(!card);
        QVERIFY(currentToast() == nullptr);
    }

    void leavesByItselfAfterFourSeconds() {
        QWidget window;
        window.resize(900, 600);
        window.show();
        QPointer<ToastCard> card = showVireoToast(&window, QStringLiteral("Hola"), VireoToastType::success);
        QTest::qWait(3500);
        QVERIFY(card && !card->dismissed());
        // With the 3500 ms already waited, the card must be gone by about 5500 ms, which brackets
        // the four seconds from both sides.
        QTRY_VERIFY_WITH_TIMEOUT(!card, 2000);
    }

    void withoutAWindowNothingIsShown() {
        QVERIFY(showVireoToast(nullptr, QStringLiteral("x"), VireoToastType::error) == nullptr);
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
