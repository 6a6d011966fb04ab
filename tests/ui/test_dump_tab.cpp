// The Dump tab: log console, status lines, buttons, the Dump flow up to the
// worker's start, and the guard against overlapping device operations.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTextDocument>
#include <QShortcut>
#include <QDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LogLines.h"
#include "QuestionDriver.h"
#include "TestConsoles.h"
#include "core/ClientSettings.h"
#include "device/DeviceLink.h"
#include "core/DumpWorker.h"
#include "ui/KnownDumpsButton.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"
#include "core/VisibleText.h"

namespace {
// A drive scan that waits until the test lets it go, so a worker stays busy.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return open; });
    }
};

void noDrives()
{
    setDriveQueries({[] { return std::vector<std::string>{}; }, [](const std::string &) { return false; },
                     [](const std::string &, std::string &) { return false; }});
}

void gatedDrives(Gate &gate)
{
    setDriveQueries({[&gate] {
                         gate.wait();
                         return std::vector<std::string>{};
                     },
                     [](const std::string &) { return false; },
                     [](const std::string &, std::string &) { return false; }});
}

bool operationButtonsEnabled(const TabGui &page, bool on)
{
    for (int i = 0; i < 5; ++i)
        if (page.button(i)->isEnabled() != on)
            return false;
    return page.cancelButton()->isEnabled() != on;
}
}   // namespace

class DumpTabTests : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        openClientSettings()->clear();
        CurrentDevice.driveLetter.clear();
        noDrives();
    }
    void cleanup()
    {
        TabGui::setSaveDialog([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        resetDriveQueries();
    }

    void startState()
    {
        TabGui page;
        QCOMPARE(logLines(page), QStringList({"Please select a console", "Default is MD", ""}));
        QVERIFY(operationButtonsEnabled(page, true));
        QCOMPARE(page.progressBar()->minimum(), 0);
        QCOMPARE(page.progressBar()->maximum(), 1);
        QCOMPARE(page.progressBar()->value(), 0);
        QVERIFY(page.console()->isReadOnly());
        QCOMPARE(page.console()->font().family(), QStringLiteral("Courier"));
        QCOMPARE(page.console()->font().pointSize(), 9);
        QCOMPARE(page.console()->palette().color(QPalette::Inactive, QPalette::Base), QColor(112, 146, 190));
        QCOMPARE(page.console()->minimumWidth(), 400);
        QStringList captions;
        for (int i = 0; i < 5; ++i)
            captions << page.button(i)->text();
        QCOMPARE(captions, QStringList({"Info", "Dump", "Flash", "Read SRAM", "Write SRAM"}));
    }

    void outsideTextShownAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold tag") << "<b>bold</b>";
        QTest::newRow("angle brackets") << "a < b > c";
        QTest::newRow("image tag") << "<img src=x>";
        QTest::newRow("entity") << "&amp; &lt;";
    }

    void outsideTextShownAsWritten()
    {
        QFETCH(QString, text);
        TabGui page;
        page.console()->appendSeparator();   // a rule before must not leak its format
        page.info(QStringLiteral("Driver label: ") + text);
        QCOMPARE(logLines(page).last(), QStringLiteral("Driver label: ") + text);
        QVERIFY(!page.console()->toHtml().contains(QStringLiteral("<img")));
        QVERIFY(!page.console()->toHtml().contains(QStringLiteral("<b>")));
    }

    // The line that the session says tells a saved file links that file's
    // folder; the same words without the session's file link nothing.
    void savedFileLineLinksItsFolder()
    {
        TabGui page;
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("game.md"));
        emit page.session()->logLine(QStringLiteral("Save file success.") + saved, saved);
        emit page.session()->logLine(QStringLiteral("Save file success.") + dir.filePath(QStringLiteral("other.md")));
        QCOMPARE(QUrl(lineLink(page, QStringLiteral("Save file success.") + saved)), QUrl::fromLocalFile(dir.path()));
        QCOMPARE(lineLink(page, QStringLiteral("Save file success.") + dir.filePath(QStringLiteral("other.md"))),
                 QString());
    }

    // Write SRAM's real question answers No to Enter and to Escape: a save
    // on the cartridge is never replaced by a key pressed in passing.
    void writeSaveQuestionDefaultsToNo_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void writeSaveQuestionDefaultsToNo()
    {
        QFETCH(int, key);
        TabGui page;
        QTemporaryDir dir;
        const QString save = dir.filePath(QStringLiteral("game.srm"));
        TabGui::setOpenDialog([save](QWidget *, const QString &, const QString &, const QString &) { return save; });
        TabGui::setConfirmDialog({});
        const int before = logLines(page).size();
        QuestionDriver driver{Qt::Key(key)};
        page.button(4)->click();
        QCOMPARE(driver.asked, QStringLiteral("Replace the save on the cartridge?"));
        QVERIFY(driver.defaultIsNo);
        // No: nothing started, nothing said.
        QCOMPARE(logLines(page).mid(before), QStringList());
        QVERIFY(!page.anyWorkerRunning());
        QVERIFY(operationButtonsEnabled(page, true));
    }

    void dumpDialogCancelled()
    {
        TabGui page;
        int asked = 0;
        QString caption, dir, filter;
        TabGui::setSaveDialog([&](QWidget *, const QString &c, const QString &d, const QString &f) {
            ++asked;
            caption = c;
            dir = d;
            filter = f;
            return QString();
        });
        const QStringList before = logLines(page);
        page.button(1)->click();
        QCOMPARE(asked, 1);
        QCOMPARE(caption, QStringLiteral("Read ROM to..."));
        QCOMPARE(dir, QStringLiteral("."));
        QCOMPARE(filter, QStringLiteral("MD Rom (*.md)"));
        QCOMPARE(logLines(page), before);
        QVERIFY(operationButtonsEnabled(page, true));
        QVERIFY(!page.anyWorkerRunning());

        page.select_console(&smsConsole());
        page.button(1)->click();
        QCOMPARE(filter, QStringLiteral("SMS Rom (*.sms)"));
    }

    void dumpStartsWorkerWithSizeAtPress()
    {
        TabGui page;
        Gate gate;
        gatedDrives(gate);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("<b>not bold<b> & more.md"));
        TabGui::setSaveDialog([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        page.settingsPanel()->selectRomSize(1048576);
        auto *dump = static_cast<DumpWorker *>(page.worker(mdConsole(), true));
        // Received on this thread, as the page receives it.
        QList<int> statuses;
        connect(dump, &WorkerThread::error, this, [&statuses](int err) { statuses.append(err); });

        page.button(1)->click();
        QVERIFY(operationButtonsEnabled(page, false));
        page.settingsPanel()->selectRomSize(131072);   // later changes do not reach the run
        QCOMPARE(dump->rom_size, 1048576);
        QCOMPARE(dump->file_name, path);
        const QStringList lines = logLines(page);
        // The path as the system writes it: backslashes on Windows.
        QCOMPARE(lines.mid(lines.size() - 2),
                 QStringList({"Reading data from ROM to file:", QDir::toNativeSeparators(path)}));

        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(statuses, QList<int>{0}, 10000);
        QTRY_VERIFY(operationButtonsEnabled(page, true));
        QVERIFY(logLines(page).contains(QStringLiteral("Can not open dump device.")));
        // The session's closing line, then the page's rule under it (its
        // only markup) and the bar back at rest.
        const QStringList closed = logLines(page);
        const int closing = closed.indexOf(QStringLiteral(">Operation failure."));
        QVERIFY2(closing > 0 && closing < closed.size() - 1, qPrintable(closed.join('|')));
        QVERIFY2(closed.mid(closing + 1).join(QString()).trimmed().isEmpty(), qPrintable(closed.join('|')));
        QVERIFY(page.console()->toHtml().contains(QStringLiteral("<hr")));
        QCOMPARE(page.progressBar()->maximum(), 1);
        QCOMPARE(page.progressBar()->value(), 0);
    }

    void noSecondOperationWhileOneRuns()
    {
        TabGui page;
        Gate gate;
        gatedDrives(gate);
        int asked = 0;
        TabGui::setSaveDialog([&](QWidget *, const QString &, const QString &, const QString &) {
            ++asked;
            return QStringLiteral("/tmp/x.md");
        });
        page.button(0)->click();   // Info
        QVERIFY(page.worker(mdConsole(), false)->isRunning());
        QVERIFY(operationButtonsEnabled(page, false));
        // Presses that reach the slots anyway start nothing.
        page.push_read_rom();
        page.select_console(&smsConsole());
        page.push_info();
        QCOMPARE(asked, 0);
        QVERIFY(!page.worker(mdConsole(), true)->isRunning());
        QVERIFY(!page.worker(smsConsole(), false)->isRunning());

        gate.release();
        QTRY_VERIFY(operationButtonsEnabled(page, true));
        QVERIFY(logLines(page).contains(QStringLiteral("Can not open dump device.")));
    }

    void closingWaitsForTheRunningWorker()
    {
        Gate gate;
        gatedDrives(gate);
        auto page = std::make_unique<TabGui>();
        WorkerThread *info = page->worker(mdConsole(), false);
        page->button(0)->click();
        QVERIFY(info->isRunning());
        // The gate opens once the page's end has cancelled the worker, so it
        // opens while the page is waiting for the worker, however long the
        // start of that wait took. The bound only keeps a page that never
        // cancels from hanging the test.
        std::atomic<bool> released{false};
        std::atomic<bool> cancelSeen{false};
        // Set on the worker's own thread as its run ends, before any wait
        // for it returns.
        std::atomic<bool> workerEnded{false};
        QObject::connect(info, &QThread::finished, [&workerEnded] { workerEnded = true; });
        std::thread opener([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (info->cancel_flag.load() == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            cancelSeen = info->cancel_flag.load() != 0;
            released = true;
            gate.release();
        });
        page.reset();   // cancels and waits; the worker is gone with the page
        const bool releasedBeforeClose = released;
        const bool endedBeforeClose = workerEnded;   // waited for, not left running
        opener.join();
        QVERIFY(releasedBeforeClose);
        QVERIFY(endedBeforeClose);
        QVERIFY(cancelSeen);
    }

    // While the save dialog is open, no other press starts anything: not a
    // second dialog, not Info, and nothing changes the worker's inputs.
    void pressesWhileTheDialogIsOpen()
    {
        TabGui page;
        Gate gate;
        gatedDrives(gate);
        int asked = 0;
        bool buttonsOffWhileAsking = false;
        TabGui::setSaveDialog([&](QWidget *, const QString &, const QString &, const QString &) {
            ++asked;
            buttonsOffWhileAsking = !page.button(0)->isEnabled() && !page.button(1)->isEnabled();
            if (asked == 1) {
                page.push_read_rom();
                page.push_info();
            }
            return QStringLiteral("/tmp/harix-test-%1.md").arg(asked);
        });
        page.button(1)->click();
        QCOMPARE(asked, 1);
        QVERIFY(buttonsOffWhileAsking);
        QVERIFY(!page.worker(mdConsole(), false)->isRunning());
        auto *dump = static_cast<DumpWorker *>(page.worker(mdConsole(), true));
        QCOMPARE(dump->file_name, QStringLiteral("/tmp/harix-test-1.md"));
        QCOMPARE(logLines(page).count(QStringLiteral("Reading data from ROM to file:")), 1);
        gate.release();
        QTRY_VERIFY(operationButtonsEnabled(page, true));
    }

    void controlCharactersShownVisibly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line breaks") << QStringLiteral("A\r\n>Success!\nB") << QStringLiteral("A\\r\\n>Success!\\nB");
        QTest::newRow("tab, bell, NUL, DEL") << QString::fromLatin1("a\tb\x07" "c\0d\x7f", 8)
                                              << QStringLiteral("a\\tb\\x07c\\x00d\\x7f");
        QTest::newRow("C1 control") << QString(QChar(0x85)) << QStringLiteral("\\x85");
        QTest::newRow("Unicode separators") << QString(QChar(0x2028)) + QChar(0x2029)
                                            << QStringLiteral("\\u2028\\u2029");
        // A right-to-left override shows what follows it backwards.
        QTest::newRow("right-to-left override") << QStringLiteral("Sonic") + QChar(0x202E) + QStringLiteral("dm.")
                                                << QStringLiteral("Sonic\\u202edm.");
        QTest::newRow("marks, embeddings, isolates")
            << QString(QChar(0x061C)) + QChar(0x200E) + QChar(0x200F) + QChar(0x202A) + QChar(0x202B) +
                   QChar(0x202C) + QChar(0x202D) + QChar(0x2066) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069)
            << QStringLiteral("\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069");
        QTest::newRow("neighbours of the controls stay") << QString(QChar(0x061B)) + QChar(0x200D) + QChar(0x202F) +
                                                                QChar(0x2065) + QChar(0x206A)
                                                         << QString(QChar(0x061B)) + QChar(0x200D) + QChar(0x202F) +
                                                                QChar(0x2065) + QChar(0x206A);
        QTest::newRow("printable text stays") << QString::fromUtf8("ガンスター Ω <b> \\ ü")
                                              << QString::fromUtf8("ガンスター Ω <b> \\ ü");
    }

    // Outside text never starts a line of its own in the log.
    void controlCharactersShownVisibly()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(visibleText(text), shown);
        TabGui page;
        const int before = logLines(page).size();
        page.info(QStringLiteral("Driver label: ") + visibleText(text));
        QCOMPARE(logLines(page).mid(before), QStringList{QStringLiteral("Driver label: ") + shown});
    }

    // A long session keeps the newest lines, not every line.
    void logKeepsTheNewestLines()
    {
        TabGui page;
        for (int i = 0; i < Console::kMaxLines + 3000; ++i)
            page.info(QStringLiteral("line %1").arg(i));
        const QStringList lines = logLines(page);
        QVERIFY(lines.size() <= Console::kMaxLines);
        QVERIFY(!lines.contains(QStringLiteral("Please select a console")));
        QVERIFY(lines.contains(QStringLiteral("line %1").arg(Console::kMaxLines + 2999)));
    }

    // "Save log..." writes what the log shows, as UTF-8; "Clear" empties it.
    void logContextMenu()
    {
        TabGui page;
        page.info(QString::fromUtf8("Title: ガンスター"));
        QTemporaryDir dir;
        const QString path = dir.filePath("session.log");
        Console::setSaveDialog([path](QWidget *) { return path; });
        std::unique_ptr<QMenu> menu(page.console()->buildContextMenu());
        QAction *save = nullptr, *clear = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == "Save log...")
                save = a;
            if (a->text() == "Clear")
                clear = a;
        }
        QVERIFY(save && clear);
        save->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(file.readAll());
        QVERIFY(saved.startsWith("Please select a console\nDefault is MD\n"));
        QVERIFY(saved.contains(QString::fromUtf8("Title: ガンスター")));
        clear->trigger();
        QVERIFY(page.console()->toPlainText().isEmpty());
    }

    // Every control tells screen readers what it is; Info and Dump have keys.
    void accessibleControlsAndKeys()
    {
        TabGui page;
        QList<QWidget *> controls{page.knownDumpsButton(), page.console(), page.progressBar(), page.cancelButton()};
        for (int i = 0; i < 5; ++i)
            controls << page.button(i);
        for (QWidget *w : controls) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
            QVERIFY2(!a->text(QAccessible::Description).isEmpty(), w->metaObject()->className());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(page.button(1))->text(QAccessible::Name), QStringLiteral("Dump"));
        // The keys of Info and Dump, which do not repeat while held.
        for (const auto &[index, key] : {std::pair{0, "Ctrl+I"}, std::pair{1, "Ctrl+D"}}) {
            const QShortcut *shortcut = page.button(index)->findChild<QShortcut *>();
            QVERIFY(shortcut);
            QCOMPARE(shortcut->key(), QKeySequence(QString::fromLatin1(key)));
            QVERIFY(!shortcut->autoRepeat());
        }
    }
};

QTEST_MAIN(DumpTabTests)
#include "test_dump_tab.moc"
