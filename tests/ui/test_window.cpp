// The main window: title, tabs, console selector, About page.
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "LogLines.h"
#include "app/ConsoleTable.h"
#include "app/MakerInfo.h"
#include "app/TabAbout.h"
#include "app/TabDialog.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

class WindowTests : public QObject {
    Q_OBJECT

    static QImage iconImage(const QIcon &icon) { return icon.pixmap(36, 36).toImage(); }

private slots:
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
        QCOMPARE(w.dumpTab()->consoleType(), CONSOLE_MD);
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

    void consoleSwitches()
    {
        TabDialog w;
        TabGui *page = w.dumpTab();
        const int before = logLines(*page).size();

        w.consoleButton(1)->click();
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));
        QCOMPARE(iconImage(w.tabs()->tabIcon(0)), iconImage(QIcon(QStringLiteral(":/images/sms.png"))));
        QCOMPARE(page->consoleType(), CONSOLE_SMS);
        QCOMPARE(page->settingsPanel()->romSize(), 262144);
        QCOMPARE(logLines(*page).mid(before), QStringList{QStringLiteral("Select SMS.")});

        // The About tab shown: a click changes nothing.
        w.tabs()->setCurrentIndex(1);
        w.consoleButton(0)->click();
        QCOMPARE(w.tabs()->tabText(0), QStringLiteral("SMS"));
        QCOMPARE(page->consoleType(), CONSOLE_SMS);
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
        QCOMPARE(page->consoleType(), CONSOLE_MD);
        QCOMPARE(page->settingsPanel()->romSize(), 131072);
        QCOMPARE(logLines(*page).last(), QStringLiteral("Select MD."));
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
        QVERIFY(all.contains(QString::fromLatin1(maker::kName)));
        QVERIFY(all.contains(QString::fromLatin1(maker::kCopyrightYears)));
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
