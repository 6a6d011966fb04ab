// A run tells whether the drive still holds the dumper it took: the same
// mount and the same identity text. Here the drive is a plain folder on the
// real file system, whose identity file is rewritten or removed between the
// take and the check.
#include <QTemporaryDir>
#include <QtTest>

#include "core/ConsoleProfile.h"
#include "core/WorkerThread.h"
#include "device/DeviceLink.h"

namespace {

class TakingWorker : public WorkerThread {
public:
    using WorkerThread::Dumper;
    using WorkerThread::releaseDumper;
    using WorkerThread::sameDumperAsFound;
    using WorkerThread::takeDumper;
    // No console's cartridge is read: taking the dumper needs none.
    TakingWorker() : WorkerThread(noConsole()) {}

private:
    static const ConsoleProfile &noConsole()
    {
        static const ConsoleProfile none;
        return none;
    }

protected:
    void work() override {}
};

bool writeIdentity(const QString &folder, const QByteArray &identity)
{
    QFile file(folder + QStringLiteral("/H-DRIVER.DMP"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray bytes(int(kIdentityOffset + kIdentityLength), '\0');
    bytes.replace(int(kIdentityOffset), identity.size(), identity);
    return file.write(bytes) == bytes.size();
}

bool writeEmpty(const QString &path, int size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, '\0')) == size;
}

}   // namespace

class SameDumperTests : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setFixedDrive(std::string()); }

    void changesBetweenTakeAndCheck_data()
    {
        QTest::addColumn<QByteArray>("identityAfter");   // empty: the identity file is removed
        QTest::addColumn<bool>("same");
        QTest::newRow("unchanged") << QByteArray("HX-FW 2.10") << true;
        QTest::newRow("other identity text") << QByteArray("HX-FW 2.11") << false;
        QTest::newRow("identity file gone") << QByteArray() << false;
    }

    void changesBetweenTakeAndCheck()
    {
        QFETCH(QByteArray, identityAfter);
        QFETCH(bool, same);
        QTemporaryDir drive;
        QVERIFY(drive.isValid());
        const QString folder = drive.path();
        QVERIFY(writeIdentity(folder, "HX-FW 2.10"));
        QVERIFY(writeEmpty(folder + QStringLiteral("/DUMP.ROM"), 65536));
        QVERIFY(writeEmpty(folder + QStringLiteral("/CMD.CMD"), 512));
        setFixedDrive(folder.toStdString());

        TakingWorker worker;
        QCOMPARE(worker.takeDumper(), TakingWorker::Dumper::Found);
        if (identityAfter.isEmpty())
            QVERIFY(QFile::remove(folder + QStringLiteral("/H-DRIVER.DMP")));
        else
            QVERIFY(writeIdentity(folder, identityAfter));
        QCOMPARE(worker.sameDumperAsFound(), same);
        worker.releaseDumper();
    }
};

QTEST_GUILESS_MAIN(SameDumperTests)
#include "test_same_dumper.moc"
