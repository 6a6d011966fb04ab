// The window driven by keys alone against the emulated dumper: Tab to the
// console selector, Space to choose, and the keys of Info and Dump.
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "TestConsoles.h"
#include "DumperRig.h"
#include "app/TabDialog.h"
#include "core/ClientSettings.h"

namespace {
const auto kSms = EmulatorOptions::Console::MasterSystem;

// Types `key` into whatever has the keyboard focus, as a user does.
void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}
}   // namespace

class WindowKeysTests : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        openClientSettings()->clear();
        useOnlyTheGivenDrive();
    }
    void cleanup() { resetDriveQueries(); }

    // Console, Info and Dump by keys alone: Tab to the selector, Space to
    // choose, and the keys of the two operations.
    void keysAloneDumpACartridge()
    {
        REQUIRE_FUSE();
        DumperRig rig;
        std::string error;
        QVERIFY2(rig.start(testCartridge(kSms, 32768), emulatorOptions(kSms, "HARIX"), &error), error.c_str());
        TabDialog w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TabGui *page = w.dumpTab();

        w.consoleButton(0)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.consoleButton(0)));
        type(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.consoleButton(1)));
        type(Qt::Key_Space);
        QCOMPARE(page->selectedConsole(), &smsConsole());
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));

        // A key press clicks its button the way a mouse does, a moment later.
        QSignalSpy infoStarted(page->worker(smsConsole(), false), &QThread::started);
        type(Qt::Key_I, Qt::ControlModifier);
        QVERIFY(infoStarted.wait(5000) || infoStarted.count() == 1);
        QVERIFY(waitIdle(*page));
        QCOMPARE(page->settingsPanel()->romSize(), 32768);

        const QString out = rig.path(QStringLiteral("keys.sms"));
        TabGui::setSaveDialog([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
        QSignalSpy dumpStarted(page->worker(smsConsole(), true), &QThread::started);
        type(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(dumpStarted.wait(5000) || dumpStarted.count() == 1);
        QVERIFY(waitIdle(*page));
        QCOMPARE(fileBytes(out), rig.imageBytes(32768));
        QCOMPARE(logLines(*page).filter(QStringLiteral(">Success!")).size(), 1);
    }

    // A key held down sends presses that repeat: they press nothing (a
    // button a key clicks is down at once, and clicked a moment later).
    // Only a new press (the key let go and pressed again) runs Info again.
    void heldKeysDoNotRepeat()
    {
        TabDialog w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TabGui *page = w.dumpTab();
        page->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        QSignalSpy infoStarted(page->worker(*page->selectedConsole(), false), &QThread::started);
        type(Qt::Key_I, Qt::ControlModifier);
        QTRY_COMPARE(infoStarted.count(), 1);
        QVERIFY(waitIdle(*page));
        // No dumper: Info ends at once, and the key is still held.
        QPushButton *info = page->button(0);
        QTRY_VERIFY(!info->isDown() && info->isEnabled());
        for (int repeat = 0; repeat < 5; ++repeat) {
            QTest::simulateEvent(QApplication::focusWidget(), true, Qt::Key_I, Qt::ControlModifier, QString(), true);
            QVERIFY2(!info->isDown(), qPrintable(QStringLiteral("repeat %1 pressed Info").arg(repeat)));
        }
        type(Qt::Key_I, Qt::ControlModifier);
        QVERIFY(info->isDown());
        QTRY_COMPARE(infoStarted.count(), 2);
        QVERIFY(waitIdle(*page));
        QCOMPARE(infoStarted.count(), 2);
    }
};

QTEST_MAIN(WindowKeysTests)
#include "test_window_keys.moc"
