#include "TestApp.h"
#include "main/uMainDs.h"
#include "platform/uMessageBox.h"
#include "ui/uDebug.h"
#include "ui/uPanel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

class TstMainDs : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsWidth();
    void serviceGesture_data();
    void serviceGesture();
    void serviceGestureButtonHeld();
    void messageBoxLook();
};

void TstMainDs::layoutFollowsWidth() {
    TTestApp App;
    fMainDs->show();
    const int Lbl6X = fMainDs->lbl6->x();
    QVERIFY(Lbl6X <= 617);
    fMainDs->resize(1100, 500);
    const int Shift = 1100 - 904;
    QCOMPARE(fMainDs->pnl1->geometry(), QRect(0, 0, 1100, 38));
    QCOMPARE(fMainDs->pnl2->geometry(), QRect(0, 500 - 31, 1100, 31));
    QCOMPARE(fMainDs->scrlbx1->geometry(), QRect(0, 38, 1100, 500 - 38 - 31));
    QCOMPARE(fMainDs->btnTrackSw->geometry(), QRect(833 + Shift, 7, 50, 25));
    QCOMPARE(fMainDs->edtIpAdr->geometry(), QRect(713 + Shift, 8, 104, 23));
    QCOMPARE(fMainDs->lbl6->pos(), QPoint(Lbl6X + Shift, 12));
    QVERIFY(fMainDs->lbl6->geometry().right() < fMainDs->edtIpAdr->x());
    QCOMPARE(fMainDs->pnl3->geometry(), QRect(1100 - 19, 0, 19, 31));
    QCOMPARE(fMainDs->pnl4->geometry(), QRect(0, 0, 25, 31));
    QCOMPARE(fMainDs->pnl4->text(), QStringLiteral("x"));

    // The minimum is the outer width, frame included.
    fMainDs->resize(200, 500);
    QCOMPARE(fMainDs->frameGeometry().width(), TfMainDs::MinOuterWidth);
}

void TstMainDs::serviceGesture_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Ctrl, left") << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl, right") << int(Qt::RightButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl, middle") << int(Qt::MiddleButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("no key") << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl and Shift")
        << int(Qt::LeftButton) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl and Alt") << int(Qt::LeftButton)
                                  << int(Qt::ControlModifier | Qt::AltModifier) << false;
    QTest::newRow("Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Alt") << int(Qt::LeftButton) << int(Qt::AltModifier) << false;
}

void TstMainDs::serviceGesture() {
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    TTestApp App;
    fMainDs->show();
    QVERIFY(QTest::qWaitForWindowExposed(fMainDs));
    QTest::mouseClick(fMainDs->pnl3, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(fPanel->isVisible(), opens);

    // The same click elsewhere on the bottom bar never opens it.
    fPanel->hide();
    QTest::mouseClick(fMainDs->lblSttInfo, Qt::MouseButton(button),
                      Qt::KeyboardModifiers(modifiers));
    QVERIFY(!fPanel->isVisible());
}

void TstMainDs::serviceGestureButtonHeld() {
    TTestApp App;
    fMainDs->pnl3MouseUp(Qt::LeftButton, Qt::ControlModifier, Qt::RightButton);
    QVERIFY(!fPanel->isVisible());
    fMainDs->pnl3MouseUp(Qt::LeftButton, Qt::ControlModifier, Qt::NoButton);
    QVERIFY(fPanel->isVisible());
}

// The box that stops a run in a refused mode: nothing may hide it.
void TstMainDs::messageBoxLook() {
    TTestApp App;
    const auto Box = MessageBoxMake(fMainDs, QStringLiteral("Switch"));
    QCOMPARE(Box->text(), QStringLiteral("Switch"));
    QCOMPARE(Box->windowTitle(), QString());
    QCOMPARE(Box->icon(), QMessageBox::Warning);
    QCOMPARE(Box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(Box->buttons().size(), 1);
    QCOMPARE(Box->windowModality(), Qt::ApplicationModal);
    QVERIFY(Box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(Box->parentWidget(), fMainDs);
}

QTEST_MAIN(TstMainDs)
#include "tst_uMainDs.moc"
