// Leaks on purpose from inside a QtTest test function. Run by
// expect_leak_report.cmake with the project's leak suppressions, which must
// still let LeakSanitizer report both leaks: Qt invokes every test function,
// so a suppression matching Qt's code on the way there would hide them.
#include <QWidget>
#include <QtTest>
#include <cstdlib>

namespace {

// LeakSanitizer takes any stale copy of a pointer left on the stack by
// earlier calls as a reference. Zeroing the stack just before its check
// (exit handlers run in reverse order: this one, registered after the
// sanitizer's, runs before it) leaves the leaks unreferenced.
__attribute__((noinline, no_sanitize_address)) void clearStack()
{
    volatile char area[256 * 1024];
    for (char &byte : const_cast<char(&)[sizeof area]>(area))
        byte = 0;
}

const int clearStackAtExit = std::atexit(clearStack);

}  // namespace

class DeliberateLeak : public QObject {
    Q_OBJECT

private slots:
    void leaksAnArrayAndAWidget()
    {
        // Through volatile pointers, so that the compiler keeps the
        // allocations; then overwritten, so that nothing refers to them.
        static int *volatile numbers;
        static QWidget *volatile widget;
        numbers = new int[64];
        widget = new QWidget;
        QVERIFY(numbers != nullptr && widget != nullptr && clearStackAtExit == 0);
        numbers = nullptr;
        widget = nullptr;

        // A new widget posts itself an event, and Qt's posted-event list
        // keeps its storage once emptied: that stale entry would still
        // refer to the widget. Later events posted to another object take
        // its place.
        QCoreApplication::sendPostedEvents();
        QObject other;
        for (int i = 0; i < 64; ++i)
            QCoreApplication::postEvent(&other, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_MAIN(DeliberateLeak)
#include "test_deliberate_leak.moc"
