// Where the user's settings, learned cartridges and save backups go: a
// relative XDG_DATA_HOME or XDG_CONFIG_HOME is invalid under the XDG rules
// and is ignored, never taken from the working folder.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "core/ClientSettings.h"
#include "core/DumpSession.h"
#include "core/LearnedCartridges.h"
#include "core/UserFolders.h"

namespace {
// An environment variable set for one test and put back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name_;
    bool wasSet_;
    QByteArray old_;
};
}   // namespace

class UserFoldersTests : public QObject {
    Q_OBJECT
private slots:
    void foldersFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("value");      // "@" stands for an absolute folder of the test's own
        QTest::addColumn<QString>("expected");   // below "@", or below the home folder
        // Settings first: Qt reads the settings folder once, at its first use.
        QTest::newRow("relative XDG_CONFIG_HOME") << QByteArray("XDG_CONFIG_HOME") << "config" << "home/.config";
        QTest::newRow("absolute XDG_CONFIG_HOME") << QByteArray("XDG_CONFIG_HOME") << "@" << "@";
        QTest::newRow("relative XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME") << "data" << "home/.local/share";
        QTest::newRow("XDG_DATA_HOME with a tilde") << QByteArray("XDG_DATA_HOME") << "~/data" << "home/.local/share";
        QTest::newRow("absolute XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME") << "@" << "@";
    }

    void foldersFromTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        if (!kXdgFolders)
            QSKIP("this system keeps no XDG folders");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath("home");
        const QString absolute = dir.filePath("absolute");
        QVERIFY(QDir().mkpath(home));
        // Both variables name folders of this test alone; the one under test
        // gets the row's value.
        ScopedVariable homeVariable("HOME", home.toUtf8());
        ScopedVariable config("XDG_CONFIG_HOME", dir.filePath("config-elsewhere").toUtf8());
        ScopedVariable data("XDG_DATA_HOME", dir.filePath("data-elsewhere").toUtf8());
        ScopedVariable tested(variable.constData(), value == "@" ? absolute.toUtf8() : value.toUtf8());
        const QString folder = expected == "@" ? absolute : dir.filePath(expected);

        if (variable == "XDG_CONFIG_HOME") {
            QCOMPARE(userConfigFolder(), folder);
            QCOMPARE(openClientSettings()->fileName(), folder + "/Harix/harix-dumper.conf");
        } else {
            QCOMPARE(userDataFolder(), folder);
            QCOMPARE(DumpSession::savesFolder(), folder + "/Harix/harix-dumper/saves");
            QCOMPARE(learnedCartridgesPath(), folder + "/Harix/harix-dumper/learned-cartridges.txt");
        }
    }
};

QTEST_GUILESS_MAIN(UserFoldersTests)
#include "test_user_folders.moc"
