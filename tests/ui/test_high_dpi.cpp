// The window on a screen of twice the usual density: the scaling the program
// asks for is on, and its icons come from pixmaps drawn at twice their shown
// size instead of being stretched.
#include <QApplication>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/ClientMain.h"
#include "app/TabDialog.h"
#include "ui/TabGui.h"

class HighDpiTests : public QObject {
    Q_OBJECT

private slots:
    void iconsStaySharpAtTwiceTheDensity()
    {
        TabDialog w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.devicePixelRatioF(), 2.0);
        QWindow *screenWindow = w.windowHandle();
        const QIcon icons[] = {w.consoleButton(0)->icon(), w.consoleButton(1)->icon(), w.tabs()->tabIcon(0)};
        for (const QIcon &icon : icons) {
            const QPixmap shown = icon.pixmap(screenWindow, QSize(36, 36));
            QCOMPARE(shown.devicePixelRatio(), 2.0);
            QCOMPARE(shown.size(), QSize(72, 72));
        }
        const QPixmap programIcon = w.windowIcon().pixmap(screenWindow, QSize(128, 128));
        QCOMPARE(programIcon.size(), QSize(256, 256));
        // Layouts scale with the screen: sizes stay the same in layout units,
        // so the least size its parts need still fits a 1366 x 768 screen
        // (in pixels it would be twice that).
        QCOMPARE(w.minimumSize(), w.minimumSizeHint());
        QVERIFY2(w.minimumSize().height() < 768 - 80, qPrintable(QString::number(w.minimumSize().height())));
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    useHighDpiScaling();
    QApplication app(argc, argv);
    HighDpiTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_high_dpi.moc"
