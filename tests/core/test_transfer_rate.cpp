// The smoothed speed and time left that the window and the terminal show.
#include <QtTest>

#include "core/TransferRate.h"

using Samples = QList<QPair<qint64, qint64>>;   // (ms, bytes done)

class TransferRateTests : public QObject {
    Q_OBJECT

private slots:
    void speedAndTimeLeft_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<double>("speed");                           // bytes per second, -1: not known
        QTest::addColumn<qint64>("left");                            // seconds for 1 MB, -1: not known
        using S = Samples;
        QTest::newRow("nothing yet") << S{} << -1.0 << qint64(-1);
        QTest::newRow("first second") << S{{500, 100000}, {900, 180000}} << -1.0 << qint64(-1);
        QTest::newRow("steady") << S{{500, 50000}, {1000, 100000}, {1500, 150000}} << 100000.0 << qint64(9);
        // Only the last three seconds count: an early burst no longer lifts the speed.
        QTest::newRow("window") << S{{500, 400000}, {1000, 450000}, {4000, 600000}, {4500, 650000}}
                                << 100000.0 << qint64(4);
        // A pause lowers the average instead of hiding it.
        QTest::newRow("stalled") << S{{1000, 100000}, {2000, 100000}} << 50000.0 << qint64(18);
        // A second read starts from zero again: the speed starts over with it.
        QTest::newRow("second read") << S{{1500, 900000}, {2000, 1000000}, {2200, 0}, {2700, 50000}}
                                     << -1.0 << qint64(-1);
        QTest::newRow("second read warmed up") << S{{2000, 1000000}, {2200, 0}, {3200, 100000}}
                                               << 100000.0 << qint64(9);
        QTest::newRow("done") << S{{1000, 500000}, {2000, 1000000}} << 500000.0 << qint64(0);
    }

    void speedAndTimeLeft()
    {
        QFETCH(Samples, samples);
        QFETCH(double, speed);
        QFETCH(qint64, left);
        TransferRate rate;
        rate.restart(0);
        for (const auto &[ms, done] : samples)
            rate.sample(ms, done);
        QCOMPARE(rate.bytesPerSecond() < 0 ? -1.0 : rate.bytesPerSecond(), speed);
        QCOMPARE(rate.secondsLeft(1000000), left);
    }

    void minutesAndSecondsText()
    {
        QCOMPARE(minutesAndSeconds(0), QStringLiteral("0:00"));
        QCOMPARE(minutesAndSeconds(7), QStringLiteral("0:07"));
        QCOMPARE(minutesAndSeconds(750), QStringLiteral("12:30"));
    }
};

QTEST_APPLESS_MAIN(TransferRateTests)
#include "test_transfer_rate.moc"
