// --drive PATH: the client uses the dumper files in PATH instead of searching.
#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CommandLine.h"
#include "device/DeviceLink.h"

// Parses a command line, applies it, and checks what findDevice() then returns and leaves in
// CurrentDevice. The fixed drive, the drive queries and CurrentDevice outlive a single test, so
// each test installs its own queries and cleanup() resets all three.
class CommandLineTests : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after a failed test too, so an early return from QCOMPARE leaves no fixed
    // folder behind.
    void cleanup()
    {
        setFixedDrive(std::string());
        resetDriveQueries();
        CurrentDevice.driveLetter.clear();
    }

    void driveOptionPointsDiscoveryAtTheFolder()
    {
        QTemporaryDir dir;
        QFile identityFile(dir.filePath("H-DRIVER.DMP"));
        QVERIFY(identityFile.open(QIODevice::WriteOnly));
        QByteArray content(0x8000 + 2048, '\0');
        // Nine bytes replace nine: the file stays 34816 bytes long, with the text at offset 32768.
        content.replace(0x8000, 9, "HX-FW 3.0");
        identityFile.write(content);
        identityFile.close();
        // Nothing else may be found: the drive list is empty.
        setDriveQueries({[] { return std::vector<std::string>{}; }, {}, {}});
        // Nothing is found before the option is applied, so the later 1 must come from it.
        QCOMPARE(findDevice(std::string()), 0);

        QCommandLineParser parser;
        addClientOptions(parser);
        QVERIFY(parser.parse({"harix-dumper", "--drive", dir.path()}));
        applyClientOptions(parser);
        QCOMPARE(findDevice(std::string()), 1);
        QCOMPARE(QString::fromStdString(CurrentDevice.driveLetter), dir.path());
        QCOMPARE(QString::fromUtf8(CurrentDevice.identity), QStringLiteral("HX-FW 3.0"));
    }

    void withoutOptionsDiscoverySearches()
    {
        QCommandLineParser parser;
        addClientOptions(parser);
        QVERIFY(parser.parse({"harix-dumper"}));
        applyClientOptions(parser);
        int listed = 0;
        // A result of 0 alone would not show that a search took place; the counter does.
        setDriveQueries({[&listed] {
                             ++listed;
                             return std::vector<std::string>{};
                         },
                         {}, {}});
        QCOMPARE(findDevice(std::string()), 0);
        QCOMPARE(listed, 1);
        // parse() returns false here, where process() would exit the program.
        QVERIFY(!parser.parse({"harix-dumper", "--drive"}));   // a path is required
    }
};

QTEST_MAIN(CommandLineTests)
#include "test_command_line.moc"
