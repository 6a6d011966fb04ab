// The "Known dumps" button of the real Dump tab: a remembered list that
// cannot be loaded at start stays remembered, marked and tried again at the
// next start, until the user removes it; list names are shown as written.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "LogLines.h"
#include "KnownDumpsXml.h"
#include "PrivateHome.h"
#include "core/ClientSettings.h"
#include "core/DumpSession.h"
#include "core/KnownDumps.h"
#include "ui/KnownDumpsButton.h"
#include "ui/TabGui.h"

namespace {
QByteArray listNamed(const QString &name)
{
    return knownDumpsXml(name, {KnownRom{QStringLiteral("Cart"), QByteArray(1024, 'c')}});
}

// The texts of the menu's entries below "Add a list..." and the section,
// up to the built-in lists' section.
QStringList listEntries(KnownDumpsButton *button)
{
    QStringList texts;
    for (QAction *action : button->menu()->actions().mid(2)) {
        if (action->isSeparator() && action->text() == KnownDumpsButton::builtInSection())
            break;
        texts << action->text();
    }
    return texts;
}

// The built-in lists' rows: shown, not to be clicked.
QStringList builtInEntries(KnownDumpsButton *button)
{
    QStringList texts;
    bool below = false;
    for (QAction *action : button->menu()->actions()) {
        if (below && !action->isEnabled())
            texts << action->text();
        below = below || (action->isSeparator() && action->text() == KnownDumpsButton::builtInSection());
    }
    return texts;
}

// The remembered lists load on a thread of their own: waits until they are in.
bool waitForLists(TabGui &page)
{
    QSignalSpy loaded(page.session(), &DumpSession::knownDumpsLoaded);
    return loaded.wait(30000);
}

QAction *entry(KnownDumpsButton *button, const QString &text)
{
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
}   // namespace

class KnownDumpsButtonTests : public QObject {
    Q_OBJECT
private slots:
    // Settings of a folder of the test's own, never the user's.
    void initTestCase()
    {
        QVERIFY(home_.isValid());
    }

    void init() { openClientSettings()->clear(); }

    // A list on a drive that is not mounted: kept, marked, said in the log,
    // loaded at the start after the drive is back, gone only when removed.
    void unreadableListStaysRemembered()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath("good.dat");
        const QString away = dir.filePath("away/later.dat");
        QVERIFY(writeBytes(good, listNamed("Good List")));
        saveKnownDumpLists({good, away});
        {
            TabGui page;
            QVERIFY(waitForLists(page));
            KnownDumpsButton *button = page.knownDumpsButton();
            QCOMPARE(button->lists().size(), 1);
            QCOMPARE(button->paths(), QStringList({good, away}));
            QCOMPARE(button->notLoadedPaths(), QStringList{away});
            QCOMPARE(listEntries(button), QStringList({"Good List (1 entries)", "later.dat (not loaded)"}));
            QAction *notLoaded = entry(button, "later.dat (not loaded)");
            QVERIFY(!notLoaded->icon().isNull());
            QVERIFY2(notLoaded->toolTip().startsWith(away + ": cannot be read"), qPrintable(notLoaded->toolTip()));
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->toolTip().contains("Not loaded: " + away));
            const QStringList said = logLines(page).filter("not loaded");
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().startsWith("List of known dumps not loaded (kept; tried again at the next start): " +
                                             away + ": cannot be read"),
                     qPrintable(said.first()));
        }
        QCOMPARE(savedKnownDumpLists(), QStringList({good, away}));

        // The drive is back: the next start loads it, and nothing is marked.
        QVERIFY(QDir().mkpath(dir.filePath("away")));
        QVERIFY(writeBytes(away, listNamed("Later List")));
        {
            TabGui page;
            QVERIFY(waitForLists(page));
            KnownDumpsButton *button = page.knownDumpsButton();
            QCOMPARE(button->lists().size(), 2);
            QCOMPARE(button->notLoadedPaths(), QStringList{});
            QCOMPARE(listEntries(button), QStringList({"Good List (1 entries)", "Later List (1 entries)"}));
            QVERIFY(button->icon().isNull());
            QVERIFY(logLines(page).filter("not loaded").isEmpty());
        }

        // Gone again, and removed by the user: forgotten.
        QVERIFY(QFile::remove(away));
        TabGui page;
        QVERIFY(waitForLists(page));
        KnownDumpsButton *button = page.knownDumpsButton();
        entry(button, "later.dat (not loaded)")->trigger();
        QCOMPARE(savedKnownDumpLists(), QStringList{good});
        QCOMPARE(listEntries(button), QStringList{"Good List (1 entries)"});
        QVERIFY(button->icon().isNull());
        QVERIFY(logLines(page).contains("List of known dumps removed: " + away));
    }

    // The remembered lists load on a thread of their own: the page is there
    // at once, with no operation allowed and the loading on the bar and in
    // the log, and the lists arrive later.
    void rememberedListsLoadInTheBackground()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.dat");
        const QString second = dir.filePath("second.dat");
        QVERIFY(writeBytes(first, listNamed("First")));
        QVERIFY(writeBytes(second, listNamed("Second")));
        saveKnownDumpLists({first, second});
        TabGui page;
        QVERIFY(page.anyWorkerRunning());
        QVERIFY(!page.button(0)->isEnabled() && !page.button(1)->isEnabled());
        QVERIFY(!page.cancelButton()->isEnabled());
        QVERIFY(page.knownDumpsButton()->lists().isEmpty());
        QVERIFY(waitForLists(page));
        QTRY_VERIFY(page.button(0)->isEnabled());
        QCOMPARE(page.knownDumpsButton()->lists().size(), 2);
        QCOMPARE(logLines(page).filter("Loading the list of known dumps"),
                 QStringList({"Loading the list of known dumps " + first + " (1 of 2)...",
                              "Loading the list of known dumps " + second + " (2 of 2)..."}));
        QCOMPARE(listEntries(page.knownDumpsButton()), QStringList({"First (1 entries)", "Second (1 entries)"}));
        // Below the user's lists, the built-in ones, which cannot be removed.
        const QStringList builtIn = builtInEntries(page.knownDumpsButton());
        QCOMPARE(builtIn.size(), 2);
        QVERIFY2(builtIn.first().startsWith("Mega Drive: built-in: software list "), qPrintable(builtIn.join('|')));
        QVERIFY2(builtIn.last().startsWith("Master System: built-in: software list "), qPrintable(builtIn.join('|')));
    }

    // A list's name is outside text: "%1%2" in it stays as written, in the
    // log line and in the menu.
    void listNamesShownAsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("odd.dat");
        QVERIFY(writeBytes(path, listNamed("Odd %1%2 List")));
        KnownDumpsButton::setOpenDialog([path](QWidget *) { return path; });
        TabGui page;
        page.knownDumpsButton()->menu()->actions().first()->trigger();   // "Add a list..."
        QVERIFY2(logLines(page).contains("List of known dumps added: Odd %1%2 List (1 entries)"),
                 qPrintable(logLines(page).join('|')));
        QCOMPARE(listEntries(page.knownDumpsButton()), QStringList{"Odd %1%2 List (1 entries)"});
    }

private:
    PrivateHome home_;
};

QTEST_MAIN(KnownDumpsButtonTests)
#include "test_known_dumps_button.moc"
