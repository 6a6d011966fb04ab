// The main window: title, tabs, console selector, About page, what it
// remembers between runs, and how keys and screen readers reach it.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "LogLines.h"
#include "TestConsoles.h"
#include "app/MakerInfo.h"
#include "app/TabAbout.h"
#include "app/TabDialog.h"
#include "core/ClientSettings.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

class WindowTests : public QObject {
    Q_OBJECT

    static QImage iconImage(const QIcon &icon) { return icon.pixmap(36, 36).toImage(); }

    // Every widget that Tab can reach, in the order Tab reaches them.
    static QList<QWidget *> tabChain(QWidget &window)
    {
        QList<QWidget *> chain;
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
            // A widget with a focus proxy hands its focus on (the tab widget to its bar).
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(&window))
                chain << w;
        }
        return chain;
    }

private slots:
    // Each test starts from what a first run sees.
    void init() { openClientSettings()->clear(); }

    void startUpState()
    {
        TabDialog w;
        QVERIFY(QRegularExpression(QStringLiteral("^Harix Dumper client build - [A-Z][a-z]{2} [ 0-9]\\d \\d{4}$"))
                    .match(w.windowTitle())
                    .hasMatch());
        QCOMPARE(w.minimumSize(), QSize(400, 300));
        QCOMPARE(w.tabs()->count(), 2);
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("MD"));
        QCOMPARE(w.tabs()->tabText(1), QStringLiteral("About"));
        QCOMPARE(iconImage(w.tabs()->tabIcon(0)), iconImage(QIcon(QStringLiteral(":/images/md.png"))));
        QVERIFY(!QIcon(QStringLiteral(":/images/md.png")).pixmap(36, 36).isNull());
        QCOMPARE(w.consoleButton(0)->toolTip(), QStringLiteral("MD"));
        QCOMPARE(w.consoleButton(1)->toolTip(), QStringLiteral("SMS"));
        QCOMPARE(w.consoleButton(0)->iconSize(), QSize(36, 36));
        QVERIFY(w.styleSheet().contains(QStringLiteral("QToolButton:hover")));
        QVERIFY(w.styleSheet().contains(QStringLiteral("QToolButton:pressed")));
        QVERIFY(w.styleSheet().contains(QStringLiteral("stop: 0.3 rgb(160,160,160), stop: 1 rgb(120,120,120)")));
        QVERIFY(w.styleSheet().contains(QStringLiteral("stop: 0.3 rgb(190,190,190), stop: 1 rgb(160,160,160)")));
        QCOMPARE(w.dumpTab()->selectedConsole(), &mdConsole());
        // Construction selects nothing itself: only the tab's own two lines.
        QCOMPARE(logLines(*w.dumpTab()),
                 QStringList({QStringLiteral("Please select a console"), QStringLiteral("Default is MD"), QString()}));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Selector row: MD then SMS, at the left edge.
        QVERIFY(w.consoleButton(0)->x() < w.consoleButton(1)->x());
        QVERIFY(w.consoleButton(1)->geometry().right() < w.width() / 2);
        w.resize(100, 100);
        QVERIFY(w.width() >= 400 && w.height() >= 300);
    }

    // The log takes the height the window gains; the rest keeps its size.
    void theLogGrowsWithTheWindow()
    {
        TabDialog w;
        // From the height where every part has the room it asks for.
        const int start = w.sizeHint().height();
        w.resize(640, start);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *log = w.dumpTab()->console();
        QWidget *settings = w.dumpTab()->settingsPanel();
        // Measured before the dumper's status shows: its first line, however
        // late it comes, takes none of the log's height.
        w.dumpTab()->dumperWatch()->pause();
        w.dumpTab()->dumperStatusLabel()->clear();
        QApplication::processEvents();
        const int logBefore = log->height();
        const int settingsBefore = settings->height();
        w.resize(640, start + 100);
        QTRY_COMPARE(w.height(), start + 100);
        w.dumpTab()->dumperWatch()->resume();
        QTRY_VERIFY(!w.dumpTab()->dumperStatusLabel()->text().isEmpty());
        QTRY_VERIFY2(log->height() == logBefore + 100, qPrintable(QString::number(log->height() - logBefore)));
        QCOMPARE(settings->height(), settingsBefore);
    }

    // A first start opens with room for every part, within the screen (the
    // offscreen one is 800 x 600), and no resize squeezes the parts; what
    // they need fits a laptop's 1366 x 768 screen less its task bar and the
    // window's frame.
    void opensWholeOnSmallScreens()
    {
        TabDialog w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto text = [](const QSize &s) { return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height()); };
        const QSize needed = w.minimumSizeHint();
        const QSize screen = w.screen()->availableSize();
        QVERIFY2(w.width() >= needed.width() && w.height() >= needed.height(),
                 qPrintable(text(w.size()) + " < " + text(needed)));
        QVERIFY2(w.width() <= screen.width() && w.height() <= screen.height(), qPrintable(text(w.size())));
        w.resize(needed - QSize(50, 50));
        QTRY_COMPARE(w.size(), needed);
        QVERIFY2(needed.width() <= 1366 - 16 && needed.height() <= 768 - 40 - 40, qPrintable(text(needed)));
    }

    void consoleSwitches()
    {
        TabDialog w;
        TabGui *page = w.dumpTab();
        const int before = logLines(*page).size();

        w.consoleButton(1)->click();
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));
        QCOMPARE(iconImage(w.tabs()->tabIcon(0)), iconImage(QIcon(QStringLiteral(":/images/sms.png"))));
        QCOMPARE(page->selectedConsole(), &smsConsole());
        QCOMPARE(page->settingsPanel()->romSize(), 262144);
        QCOMPARE(logLines(*page).mid(before), QStringList{QStringLiteral("Select SMS.")});

        // The About tab shown: a click changes nothing.
        w.tabs()->setCurrentIndex(1);
        w.consoleButton(0)->click();
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));
        QCOMPARE(page->selectedConsole(), &smsConsole());
        QCOMPARE(logLines(*page).size(), before + 1);

        // Same console again: logged again, the user's ROM size kept.
        w.tabs()->setCurrentIndex(0);
        page->settingsPanel()->selectRomSize(49152);
        w.consoleButton(1)->click();
        QCOMPARE(page->settingsPanel()->romSize(), 49152);
        QCOMPARE(logLines(*page).last(), QStringLiteral("Select SMS."));

        // Back to MD: the panel reloads its Mega Drive lists.
        w.consoleButton(0)->click();
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("MD"));
        QCOMPARE(page->selectedConsole(), &mdConsole());
        QCOMPARE(page->settingsPanel()->romSize(), 131072);
        QCOMPARE(logLines(*page).last(), QStringLiteral("Select MD."));
    }

    void choicesAreRemembered()
    {
        int smsSize = 0;
        int mdSize = 0;
        const QRect placed(30, 10, 700, 580);
        {
            TabDialog w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            Settings *panel = w.dumpTab()->settingsPanel();
            // Picked the way a user does, by key in the list.
            w.consoleButton(1)->click();
            QTest::keyClick(panel->romSizeList(), Qt::Key_Down);
            smsSize = panel->romSize();
            QVERIFY(smsSize != 262144);
            w.consoleButton(0)->click();
            QTest::keyClick(panel->romSizeList(), Qt::Key_Down);
            QTest::keyClick(panel->romSizeList(), Qt::Key_Down);
            mdSize = panel->romSize();
            QVERIFY(mdSize != 131072);
            // Each console comes back with its own size within the run, too.
            w.consoleButton(1)->click();
            QCOMPARE(panel->romSize(), smsSize);
            w.setGeometry(placed);
            w.close();
        }
        TabDialog again;
        TabGui *page = again.dumpTab();
        QCOMPARE(page->selectedConsole(), &smsConsole());
        QCOMPARE(again.tabs()->tabText(0), QStringLiteral("SMS"));
        QCOMPARE(page->settingsPanel()->romSize(), smsSize);
        QCOMPARE(page->settingsPanel()->romSizeList()->currentText().isEmpty(), false);
        QCOMPARE(again.size(), placed.size());
        again.consoleButton(0)->click();
        QCOMPARE(page->settingsPanel()->romSize(), mdSize);
    }

    void settingsThatNoLongerFitFallBackQuietly()
    {
        {
            const auto settings = openClientSettings();
            settings->setValue(settingskey::kLastConsole, QStringLiteral("N64"));
            settings->setValue(settingskey::romSizeKey(QStringLiteral("MD")), 12345);
            settings->setValue(settingskey::romSizeKey(QStringLiteral("SMS")), QStringLiteral("big"));
            settings->setValue(settingskey::kWindowGeometry, QByteArray("not a geometry"));
        }
        TabDialog w;
        TabGui *page = w.dumpTab();
        QCOMPARE(page->selectedConsole(), &mdConsole());
        QCOMPARE(page->settingsPanel()->romSize(), 131072);
        QCOMPARE(page->settingsPanel()->romSizeList()->currentIndex(), 0);
        w.consoleButton(1)->click();
        QCOMPARE(page->settingsPanel()->romSize(), 262144);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.width() >= 400 && w.height() >= 300);
    }

    // Screen readers name and describe every control, and Tab walks the
    // window as it reads: the console selector, the pages, then the Dump
    // page from its settings down to Cancel.
    void controlsAreNamedAndInReadingOrder()
    {
        TabDialog w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList names;
        for (QWidget *control : tabChain(w)) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
            QVERIFY(iface);
            // A tab bar speaks for its tabs: each one is named and described.
            QList<QAccessibleInterface *> spoken{iface};
            if (iface->role() == QAccessible::PageTabList) {
                spoken.clear();
                for (int i = 0; i < iface->childCount(); ++i) {
                    if (iface->child(i)->role() == QAccessible::PageTab)
                        spoken << iface->child(i);
                }
                QCOMPARE(spoken.size(), 2);
            }
            for (QAccessibleInterface *part : spoken) {
                const QString name = part->text(QAccessible::Name);
                QVERIFY2(!name.isEmpty(), control->metaObject()->className());
                QVERIFY2(!part->text(QAccessible::Description).isEmpty(), qPrintable(name));
            }
            // On Linux a list's spoken name is its value, and its label comes by relation.
            if (iface->role() == QAccessible::ComboBox)
                QVERIFY2(!iface->relations(QAccessible::Label).isEmpty(), qPrintable(control->accessibleName()));
            names << (control->accessibleName().isEmpty() ? iface->text(QAccessible::Name) : control->accessibleName());
        }
        QCOMPARE(names.join(QLatin1Char('|')),
                 QStringLiteral("MD|SMS|MD|MMC type|ROM size|RAM type|RAM size|File size check 1|"
                                "File size check 2|Read twice|Write a report beside each dump|Info|Dump|Flash|Read SRAM|"
                                "Write SRAM|Known dumps|Log|Cancel"));
        // What is shown rather than pressed is named too.
        TabGui *page = w.dumpTab();
        for (QWidget *shown : {static_cast<QWidget *>(page->progressBar()), static_cast<QWidget *>(page->dumperStatusLabel()),
                               static_cast<QWidget *>(page->speedLabel())})
            QVERIFY(!shown->accessibleName().isEmpty() && !shown->accessibleDescription().isEmpty());
    }

    void aboutPage()
    {
        TabAbout about;
        const auto labels = about.findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *l : labels)
            texts << l->text();
        const QString all = texts.join(QLatin1Char('\n'));
        // The toolkit version is the one the program runs with.
        QVERIFY2(all.contains(QStringLiteral("* Qt ") + QString::fromLatin1(qVersion())), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Harix Cartridge Dumper")));
        // The version (CMake's project() version) on the line under the product name.
        QVERIFY2(texts.indexOf(QStringLiteral("Harix Cartridge Dumper\nVersion " HARIX_VERSION)) >= 0,
                 qPrintable(all));
        QVERIFY(all.contains(QString::fromLatin1(maker::kName)));
        QVERIFY(all.contains(QString::fromLatin1(maker::kCopyrightYears)));
        QVERIFY2(all.contains(QStringLiteral("Licence: MIT")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Support BBS : ")));
        QVERIFY(all.contains(QStringLiteral("mailto:") + QString::fromLatin1(maker::kEmail)));
        int linkLabels = 0;
        for (QLabel *l : labels)
            linkLabels += l->openExternalLinks() ? 1 : 0;
        QCOMPARE(linkLabels, 3);
        QCOMPARE(labels.size(), 6);
    }
};

QTEST_MAIN(WindowTests)
#include "test_window.moc"
