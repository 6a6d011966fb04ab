// The reader of Logiqx lists of known dumps, on small synthetic lists written
// here: what it accepts, what it rejects and how it says so, and the lookups.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/KnownDumps.h"

namespace {

// Two games: Alpha with two roms (hex in upper and in lower case, one of
// them short), Beta as a <machine> with a SHA-1 in upper case.
const QByteArray goodList = R"(<?xml version="1.0"?>
<datafile>
  <header>
    <name> Synthetic Set </name>
    <version>2024-01</version>
  </header>
  <game name="Alpha">
    <description>Alpha (the description)</description>
    <rom name="alpha-1.bin" size="262144" crc="89ABCDEF" md5="00112233445566778899aabbccddeeff"/>
    <rom name="alpha-2.bin" size="131072" crc="abcd"/>
  </game>
  <machine name="Beta">
    <rom name="beta.bin" size="524288" crc="0BADf00d" sha1="0123456789ABCDEF0123456789abcdef01234567"/>
  </machine>
</datafile>
)";

// A list whose only game holds one rom with these attributes, on line 3.
QByteArray oneRom(const char *attributes)
{
    return QByteArray("<datafile>\n<game name=\"g\">\n<rom name=\"g.bin\" ") + attributes
           + "/>\n</game>\n</datafile>\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList names(const QVector<const KnownDump *> &dumps)
{
    QStringList list;
    for (const KnownDump *dump : dumps)
        list << dump->name;
    return list;
}

}   // namespace

class KnownDumpsTest : public QObject {
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void goodListEntries_data();
    void goodListEntries();
    void unreadableFile_data();
    void unreadableFile();
    void fromMemory();
    void failedLoadKeepsList();
    void externalEntityNotResolved();
    void gamesSharingSizeAndCrc();
    void acrossLists_data();
    void acrossLists();

private:
    QTemporaryDir m_dir;
};

// Each text is written to known.dat and loaded: either it loads, with that
// many entries, list name and version, and the probe's first match named so;
// or it fails with "PATH:LINE: " and a message holding errorText.
void KnownDumpsTest::load_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("version");
    QTest::addColumn<quint32>("probeSize");
    QTest::addColumn<quint32>("probeCrc");
    QTest::addColumn<QString>("probeName");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("errorText");

    const auto good = [](const char *tag, const QByteArray &xml, int entries, const QString &listName,
                         const QString &version, quint32 size, quint32 crc, const QString &probeName) {
        QTest::newRow(tag) << xml << true << entries << listName << version << size << crc << probeName << 0
                           << QString();
    };
    const auto bad = [](const char *tag, const QByteArray &xml, int line, const QString &errorText) {
        QTest::newRow(tag) << xml << false << 0 << QString() << QString() << 0u << 0u << QString() << line
                           << errorText;
    };

    good("good list", goodList, 3, "Synthetic Set", "2024-01", 524288, 0x0badf00d, "Beta");
    good("name from description",
         "<datafile><game><description> Gamma Deluxe </description>"
         "<rom name=\"g.bin\" size=\"16\" crc=\"1\"/></game></datafile>",
         1, "known", "", 16, 1, "Gamma Deluxe");
    good("description after the roms",
         "<datafile><game name=\"\"><rom name=\"g.bin\" size=\"16\" crc=\"1\"/>"
         "<description>Delta</description></game></datafile>",
         1, "known", "", 16, 1, "Delta");
    good("name from the first rom without name or description",
         "<datafile><game><rom name=\"first.bin\" size=\"16\" crc=\"1\"/>"
         "<rom name=\"second.bin\" size=\"16\" crc=\"2\"/></game></datafile>",
         2, "known", "", 16, 2, "first.bin");
    good("empty list", "<?xml version=\"1.0\"?>\n<datafile>\n</datafile>\n", 0, "known", "", 0, 0, QString());
    good("header without name", "<datafile><header><version>7</version></header></datafile>", 0, "known", "7", 0,
         0, QString());
    good("nodump rom skipped",
         "<datafile><game name=\"e\"><rom name=\"lost.bin\" size=\"1024\" status=\"nodump\"/>"
         "<rom name=\"kept.bin\" size=\"1024\" crc=\"5\"/></game></datafile>",
         1, "known", "", 1024, 5, "e");
    good("largest size", oneRom("size=\"67108864\" crc=\"ffffffff\""), 1, "known", "", 67108864, 0xffffffff, "g");
    good("other elements skipped",
         "<datafile><header><name>N</name><clrmamepro forcenodump=\"required\"/></header>"
         "<game name=\"f\"><release name=\"r\" region=\"EUR\"/><rom name=\"f.bin\" size=\"8\" crc=\"8\"/>"
         "<disk name=\"d\" sha1=\"not hex\"/></game>"
         "<other><rom name=\"x\" size=\"huge\" crc=\"none\"/></other></datafile>",
         1, "N", "", 8, 8, "f");
    good("external DTD named, not fetched",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
         "\"http://invalid.example/datafile.dtd\">\n"
         "<datafile><game name=\"h\"><rom name=\"h.bin\" size=\"2\" crc=\"2\"/></game></datafile>",
         1, "known", "", 2, 2, "h");

    bad("unclosed tag",
        "<datafile>\n<game name=\"a\">\n<rom name=\"a.bin\" size=\"1\" crc=\"1\"/>\n</datafile>\n", 4,
        "tag mismatch");
    bad("not XML", "size=1 crc=2\n", 1, "");
    bad("empty file", "", 1, "end of document");
    bad("root not datafile", "<?xml version=\"1.0\"?>\n<softwarelist name=\"x\">\n</softwarelist>\n", 2,
        "root element is <softwarelist>");
    bad("entity expanding beyond the limit",
        "<!DOCTYPE datafile [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n"
        "<datafile><header><name>&d;</name></header></datafile>\n",
        7, "expansion limit");

    bad("size missing", oneRom("crc=\"1\""), 3, "rom \"g.bin\" has no size");
    bad("size not decimal", oneRom("size=\"12k\" crc=\"1\""), 3, "size \"12k\" is not a decimal number");
    bad("size hexadecimal", oneRom("size=\"0x10\" crc=\"1\""), 3, "size \"0x10\"");
    bad("size negative", oneRom("size=\"-1\" crc=\"1\""), 3, "size \"-1\"");
    bad("size empty", oneRom("size=\"\" crc=\"1\""), 3, "size \"\"");
    bad("size blank around", oneRom("size=\" 12\" crc=\"1\""), 3, "size \" 12\"");
    bad("size above 64 MiB", oneRom("size=\"67108865\" crc=\"1\""), 3, "size \"67108865\"");
    bad("size beyond 32 bits", oneRom("size=\"4294967312\" crc=\"1\""), 3, "size \"4294967312\"");
    bad("crc missing", oneRom("size=\"1\""), 3, "rom \"g.bin\" has no crc");
    bad("crc not hex", oneRom("size=\"1\" crc=\"xyz\""), 3, "crc \"xyz\" is not a CRC-32");
    bad("crc nine digits", oneRom("size=\"1\" crc=\"123456789\""), 3, "crc \"123456789\"");
    bad("crc empty", oneRom("size=\"1\" crc=\"\""), 3, "crc \"\"");
    bad("crc with 0x", oneRom("size=\"1\" crc=\"0x1234\""), 3, "crc \"0x1234\"");
    bad("sha1 39 digits", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef0123456\""), 3,
        "is not a SHA-1");
    bad("sha1 41 digits", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef012345678\""), 3,
        "is not a SHA-1");
    bad("sha1 not hex", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef0123456g\""), 3,
        "is not a SHA-1");
    bad("sha1 empty", oneRom("size=\"1\" crc=\"1\" sha1=\"\""), 3, "sha1 \"\" is not a SHA-1");
}

void KnownDumpsTest::load()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, ok);
    QFETCH(int, entries);
    QFETCH(QString, listName);
    QFETCH(QString, version);
    QFETCH(quint32, probeSize);
    QFETCH(quint32, probeCrc);
    QFETCH(QString, probeName);
    QFETCH(int, errorLine);
    QFETCH(QString, errorText);

    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("known.dat"));
    QVERIFY(writeFile(path, xml));

    KnownDumpList list;
    QString error;
    QCOMPARE(list.load(path, &error), ok);
    if (!ok) {
        const QString prefix = path + QLatin1Char(':') + QString::number(errorLine) + QStringLiteral(": ");
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.size() > prefix.size(), qPrintable(error));
        QVERIFY2(error.contains(errorText, Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(list.size(), 0);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(list.size(), entries);
    QCOMPARE(list.name(), listName);
    QCOMPARE(list.version(), version);
    if (!probeName.isNull()) {
        const QVector<const KnownDump *> found = list.find(probeSize, probeCrc);
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.first()->name, probeName);
    }
}

// Every rom of the good list, found by its size and CRC-32 whatever the case
// of its hex, with its game's name and its SHA-1 when it has one.
void KnownDumpsTest::goodListEntries_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sha1");

    QTest::newRow("upper case crc") << 262144u << 0x89abcdefu << "Alpha" << QByteArray();
    QTest::newRow("short lower case crc") << 131072u << 0x0000abcdu << "Alpha" << QByteArray();
    QTest::newRow("machine, mixed case, sha1")
        << 524288u << 0x0badf00du << "Beta" << QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");
}

void KnownDumpsTest::goodListEntries()
{
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QString, name);
    QFETCH(QByteArray, sha1);

    KnownDumpList list;
    QString error;
    QVERIFY2(list.loadFromData(goodList, QStringLiteral("good.dat"), &error), qPrintable(error));
    const QVector<const KnownDump *> found = list.find(size, crc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0]->name, name);
    QCOMPARE(found[0]->size, size);
    QCOMPARE(found[0]->crc32, crc);
    QCOMPARE(found[0]->sha1, sha1);
}

void KnownDumpsTest::unreadableFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("no-such-list.dat"));
    QTest::newRow("a folder") << m_dir.path();
}

void KnownDumpsTest::unreadableFile()
{
    QFETCH(QString, path);
    KnownDumpList list;
    QString error;
    QVERIFY(!list.load(path, &error));
    QVERIFY2(error.startsWith(path + QStringLiteral(": cannot be read: ")), qPrintable(error));
    QCOMPARE(list.size(), 0);
}

// From memory the source name stands for the file, in messages and as the
// list's name when the header has none.
void KnownDumpsTest::fromMemory()
{
    KnownDumpList list;
    QString error;
    QVERIFY(!list.loadFromData("\n<datafile>\n<game>\n", QStringLiteral("memory.dat"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("memory.dat:4: ")), qPrintable(error));

    QVERIFY2(list.loadFromData(oneRom("size=\"1\" crc=\"1\""), QStringLiteral("/lists/My List.v2.dat"), &error),
             qPrintable(error));
    QCOMPARE(list.name(), QStringLiteral("My List.v2"));
    QVERIFY(!list.loadFromData("not xml", QStringLiteral("x"), nullptr));
}

void KnownDumpsTest::failedLoadKeepsList()
{
    KnownDumpList list;
    QString error;
    QVERIFY2(list.loadFromData(goodList, QStringLiteral("good.dat"), &error), qPrintable(error));
    QVERIFY(!list.loadFromData(oneRom("size=\"1\" crc=\"nope\""), QStringLiteral("bad.dat"), &error));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.name(), QStringLiteral("Synthetic Set"));
    QCOMPARE(list.find(262144, 0x89abcdef).size(), 1);
}

// A list naming a local file as an external entity never gets its content.
void KnownDumpsTest::externalEntityNotResolved()
{
    const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "SECRET-MARKER"));
    const QByteArray xml = "<!DOCTYPE datafile [<!ENTITY x SYSTEM \"file://" + secret.toUtf8()
                           + "\">]>\n<datafile><header><name>[&x;]</name></header>"
                             "<game><description>[&x;]</description><rom name=\"a\" size=\"1\" crc=\"1\"/></game>"
                             "</datafile>";
    KnownDumpList list;
    QString error;
    if (list.loadFromData(xml, QStringLiteral("entity.dat"), &error)) {
        QVERIFY(!list.name().contains(QStringLiteral("SECRET")));
        const QVector<const KnownDump *> found = list.find(1, 1);
        QCOMPARE(found.size(), 1);
        QVERIFY(!found[0]->name.contains(QStringLiteral("SECRET")));
    } else {
        QVERIFY(!error.contains(QStringLiteral("SECRET")));
    }
}

// Games sharing a size and CRC-32 all come back, in the list's order; a
// neighbour differing in only one of the two does not.
void KnownDumpsTest::gamesSharingSizeAndCrc()
{
    const QByteArray xml = R"(<datafile>
  <game name="A"><rom name="a" size="1024" crc="deadbeef"/></game>
  <game name="X"><rom name="x" size="2048" crc="deadbeef"/></game>
  <game name="B"><rom name="b" size="1024" crc="DEADBEEF"/></game>
  <game name="Y"><rom name="y" size="1024" crc="deadbeee"/></game>
  <game name="C"><rom name="c" size="1024" crc="deadbeef"/></game>
</datafile>)";
    KnownDumpList list;
    QString error;
    QVERIFY2(list.loadFromData(xml, QStringLiteral("shared.dat"), &error), qPrintable(error));
    QCOMPARE(list.size(), 5);

    const QVector<const KnownDump *> shared = list.find(1024, 0xdeadbeef);
    QCOMPARE(names(shared), QStringList({"A", "B", "C"}));
    for (const KnownDump *dump : shared) {
        QCOMPARE(dump->size, 1024u);
        QCOMPARE(dump->crc32, 0xdeadbeefu);
    }
    QCOMPARE(names(list.find(2048, 0xdeadbeef)), QStringList({"X"}));
    QCOMPARE(names(list.find(1024, 0xdeadbeee)), QStringList({"Y"}));
    QVERIFY(list.find(1024, 0).isEmpty());
    QVERIFY(list.find(4096, 0xdeadbeef).isEmpty());
}

// Two lists, searched first to last: "First" and "Second" both know 1024
// bytes / 11111111 and 2048 bytes / 22222222 (the latter with different
// SHA-1s); only "Second" knows 4096 bytes / 33333333.
void KnownDumpsTest::acrossLists_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QByteArray>("sha1");
    QTest::addColumn<QString>("name");   // null: no match
    QTest::addColumn<QString>("listName");

    const QByteArray sha1First = QByteArray(20, '\x11');
    const QByteArray sha1Second = QByteArray(20, '\x22');
    const QByteArray sha1Other = QByteArray(20, '\x33');

    QTest::newRow("first list wins") << 1024u << 0x11111111u << sha1Other << "first plain" << "First";
    QTest::newRow("sha1 matches in the first") << 2048u << 0x22222222u << sha1First << "first sha1" << "First";
    QTest::newRow("sha1 mismatch skips to the second")
        << 2048u << 0x22222222u << sha1Second << "second sha1" << "Second";
    QTest::newRow("sha1 matches neither") << 2048u << 0x22222222u << sha1Other << QString() << QString();
    QTest::newRow("no sha1 given: size and crc decide")
        << 2048u << 0x22222222u << QByteArray() << "first sha1" << "First";
    QTest::newRow("only in the second") << 4096u << 0x33333333u << QByteArray() << "second only" << "Second";
    QTest::newRow("right crc, wrong size") << 2048u << 0x11111111u << QByteArray() << QString() << QString();
    QTest::newRow("right size, wrong crc") << 1024u << 0x11111112u << QByteArray() << QString() << QString();
}

void KnownDumpsTest::acrossLists()
{
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QByteArray, sha1);
    QFETCH(QString, name);
    QFETCH(QString, listName);

    const QByteArray first = R"(<datafile><header><name>First</name></header>
  <game name="first plain"><rom name="p" size="1024" crc="11111111"/></game>
  <game name="first sha1"><rom name="s" size="2048" crc="22222222" sha1="1111111111111111111111111111111111111111"/></game>
</datafile>)";
    const QByteArray second = R"(<datafile><header><name>Second</name></header>
  <game name="second plain"><rom name="p" size="1024" crc="11111111"/></game>
  <game name="second sha1"><rom name="s" size="2048" crc="22222222" sha1="2222222222222222222222222222222222222222"/></game>
  <game name="second only"><rom name="o" size="4096" crc="33333333"/></game>
</datafile>)";
    KnownDumpList listA;
    KnownDumpList listB;
    QString error;
    QVERIFY2(listA.loadFromData(first, QStringLiteral("a.dat"), &error), qPrintable(error));
    QVERIFY2(listB.loadFromData(second, QStringLiteral("b.dat"), &error), qPrintable(error));

    const KnownDumpMatch match = findKnownDump({&listA, &listB}, size, crc, sha1);
    if (name.isNull()) {
        QVERIFY(!match.dump);
        return;
    }
    QVERIFY(match.dump);
    QCOMPARE(match.dump->name, name);
    QCOMPARE(match.dump->size, size);
    QCOMPARE(match.dump->crc32, crc);
    QCOMPARE(match.listName, listName);
}

QTEST_GUILESS_MAIN(KnownDumpsTest)
#include "test_known_dumps.moc"
