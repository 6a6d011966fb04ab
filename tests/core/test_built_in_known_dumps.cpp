// The built-in list of known dumps, on a table the build made from a sample
// data file (data/known-sample.tsv, which harix-known-list writes from
// data/known-sample.xml): its verdicts beside the user's lists, its lookup
// by serial, and Info's hint from a header's serial.
#include <QtTest>

#include "core/BuiltInKnownDumps.h"
#include "core/CartridgeHeader.h"
#include "core/ConsoleProfile.h"
#include "core/KnownBySerial.h"
#include "core/KnownDumps.h"
#include "core/Verdict.h"

// A const at namespace scope has internal linkage in C++ unless declared extern, so this
// declaration is what lets the tests link to the table.
extern const BuiltInKnownDumps sampleBuiltInKnownDumps;

namespace {
const QByteArray plainSha1 = QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");
const QString list = QStringLiteral("built-in: software list 0.251");

// The labels count megabits: 131072 bytes are 1M and 5242880 are 40M. The array goes to romSizes
// without a length, and the row with index -1 closes it.
const OptionRow sizes[] = {
    {0, 131072, "1M"}, {1, 262144, "2M"}, {2, 524288, "4M"}, {3, 1048576, "8M"}, {4, 5242880, "40M"}, {-1, 0, "END"},
};

// Sets the size table and the list of known dumps and leaves the rest at its defaults. Both have
// static storage, so they outlive the returned profile.
ConsoleProfile sampleConsole()
{
    ConsoleProfile console;
    console.romSizes = sizes;
    console.knownDumps = &sampleBuiltInKnownDumps;
    return console;
}

// The serial goes in as the header's whole field, such as "GM MK-1079 -00"; cutting out the key
// MK-1079 is left to identifyBySerial.
HeaderSummary headerWithSerial(const QString &serial)
{
    HeaderSummary header;
    header.found = true;
    header.productCode = serial;
    return header;
}
}   // namespace

// Three views of one sample table: judgeDump by size and hashes, findBySerial by key, and
// identifyBySerial, which also weighs the size the cartridge shows. They share entries: Plain
// Cartridge (Europe) is expected by its hashes, by two serial codes and in the hints, so a change
// to the sample data has to be followed through the three data functions.
class BuiltInKnownDumpsTest : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void bySerial_data();
    void bySerial();
    void infoHint_data();
    void infoHint();
};

// The built-in list weighs like a list the user loaded, after those: a good
// entry verifies (and tells the cartridge's hardware), a bad one tells a
// known bad dump, a CRC-32 and size match whose SHA-1 differs says so; a
// good entry anywhere outranks a bad one. Texts with quotes, backslashes
// and question marks come through the build as the list wrote them.
void BuiltInKnownDumpsTest::verdicts_data()
{
    // Rows must stream values of exactly the column's type, in this order, hence the u suffix on
    // sizes and CRCs. Text literals are the exception: Qt Test turns them into QString.
    QTest::addColumn<QByteArray>("userList");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QByteArray>("sha1");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mapper");
    QTest::addColumn<quint32>("saveSize");
    const QByteArray none;
    const QByteArray other(20, '\x7f');
    QTest::newRow("verified") << none << 262144u << 0x89abcdefu << plainSha1
                              << "Verified: Plain Cartridge (Europe) [" + list + "]" << "none" << 32768u;
    // Size and CRC-32 pick the entry, yet with another SHA-1 the row expects neither its mapper
    // nor its save size: hardware is not told from an entry whose bytes are not proven to be the
    // same.
    QTest::newRow("SHA-1 differs")
        << none << 262144u << 0x89abcdefu << other
        << "Not verified: CRC-32 and size match Plain Cartridge (Europe) [" + list + "], but the SHA-1 differs." << ""
        << 0u;
    // The escaped question mark keeps the three characters from being read as the trigraph for #;
    // the text compared has two plain question marks and an equals sign.
    QTest::newRow("known bad dump") << none << 131072u << 0x0badf00du << QByteArray(20, '\x22')
                                    << "Known bad dump: Eeprom Cartridge \"Quoted\" ?\?= (World) [" + list + "]"
                                    << "" << 0u;
    QTest::newRow("texts through the build") << none << 5242880u << 0xcafeu << QByteArray(20, '\x33')
                                             << "Verified: Big Cartridge\\Backslash (USA) [" + list + "]" << "ssf2"
                                             << 0u;
    // The user's entry has no SHA-1, so size and CRC-32 are enough to verify. It wins over the
    // built-in entry for the same bytes, and that entry's hardware is not borrowed: the row
    // expects an empty mapper and a save size of 0.
    QTest::newRow("the user's list first")
        << QByteArray("<datafile><header><name>Mine</name></header><game name=\"My Plain\">"
                      "<rom name=\"p\" size=\"262144\" crc=\"89abcdef\"/></game></datafile>")
        << 262144u << 0x89abcdefu << plainSha1 << "Verified: My Plain [Mine]" << "" << 0u;
    // The same bytes again, but the user's entry is a bad dump: the search may not stop at the
    // first match, and the verdict takes name, source and hardware from the good entry behind it.
    QTest::newRow("good in the built-in list over bad in the user's")
        << QByteArray("<datafile><header><name>Mine</name></header><game name=\"Bad\">"
                      "<rom name=\"p\" size=\"262144\" crc=\"89abcdef\" status=\"baddump\"/></game></datafile>")
        << 262144u << 0x89abcdefu << plainSha1 << "Verified: Plain Cartridge (Europe) [" + list + "]" << "none"
        << 32768u;
    QTest::newRow("unknown") << none << 16u << 5u << other << "Not verified: no known dump has CRC-32 0x5 and size 16."
                             << "" << 0u;
}

void BuiltInKnownDumpsTest::verdicts()
{
    QFETCH(QByteArray, userList);
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QByteArray, sha1);
    QFETCH(QString, line);
    QFETCH(QString, mapper);
    QFETCH(quint32, saveSize);

    QVector<std::shared_ptr<const KnownDumpList>> lists;
    if (!userList.isEmpty()) {
        auto loaded = std::make_shared<KnownDumpList>();
        QString error;
        // The list's name comes from its header, Mine, and not from mine.dat: that is why the
        // expected line ends in [Mine].
        QVERIFY2(loaded->loadFromData(userList, QStringLiteral("mine.dat"), &error), qPrintable(error));
        lists << loaded;
    }
    const Verdict verdict = judgeDump(lists, size, crc, sha1, BuiltInLookup(), &sampleBuiltInKnownDumps);
    QCOMPARE(verdict.line, line);
    QCOMPARE(verdict.hardware.mapper, mapper);
    QCOMPARE(verdict.hardware.saveSize, saveSize);
    if (verdict.listed && verdict.source == list)
        QCOMPARE(verdict.sourceVersion, QStringLiteral("0.251"));
}

void BuiltInKnownDumpsTest::bySerial_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("several entries, the table's order")
        << QStringList{"MK-1079"}
        << QStringList{"Plain Cartridge (Europe, rev. B)", "Plain Cartridge (Europe)",
                       "Plain Cartridge (Europe, prototype)"};
    QTest::newRow("the second code of a serial") << QStringList{"T-81096"} << QStringList{"Plain Cartridge (Europe)"};
    // MK-107 is the start of MK-1079, so a match by prefix or substring would bring in three
    // entries here.
    QTest::newRow("a key is a whole word") << QStringList{"MK-107"} << QStringList();
    // X-1 selects nothing, G-4048 selects one entry, and the search ends there: the three entries
    // of MK-1079 are not added.
    QTest::newRow("the first key that selects") << QStringList{"X-1", "G-4048", "MK-1079"}
                                                << QStringList{"Eeprom Cartridge \"Quoted\" ?\?= (World)"};
}

void BuiltInKnownDumpsTest::bySerial()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, names);
    QStringList found;
    for (const KnownDump &dump : sampleBuiltInKnownDumps.findBySerial(keys))
        found << dump.name;
    QCOMPARE(found, names);
}

// A header's serial selects entries; those whose size the cartridge does not
// show are not taken (one line says so); those taken that agree on the size
// name the cartridge and offer the size, else the cartridge's own is used.
void BuiltInKnownDumpsTest::infoHint_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<quint32>("shown");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    const QString header = "--Known cartridge [" + list + "]--";
    // MK-1079 selects three entries, of 256, 256 and 512 KB. The cartridge shows 262144 bytes, so
    // the 512 KB one is told and dropped; the two left agree on 262144, and the first in the
    // table's order gives the title.
    QTest::newRow("two agree, one not taken")
        << "GM MK-1079 -00" << 262144u << true << true << 262144 << "Plain Cartridge (Europe, rev. B)"
        << QStringList{"The built-in list [" + list + "] names Plain Cartridge (Europe, prototype) (512 KB) for this "
                       "cartridge's serial, but the cartridge shows 256 KB: not taken.",
                       header, "Title: Plain Cartridge (Europe, rev. B) (1992, Harix, 256 KB)",
                       "Title: Plain Cartridge (Europe) (1991, Harix, 256 KB)", "Size: 256 KB",
                       "Save: 32 KiB of battery-backed RAM"};
    QTest::newRow("one, with its save") << "GM T-81096 -00" << 262144u << true << true << 262144 << "Plain Cartridge (Europe)"
                                        << QStringList{header, "Title: Plain Cartridge (Europe)", "Year: 1991",
                                                       "Publisher: Harix", "Size: 256 KB",
                                                       "Save: 32 KiB of battery-backed RAM"};
    // A shown size of 0 means not known, so no entry is dropped. 256, 256 and 512 KB disagree:
    // taken is true while agreed is false, with size 0 and an empty title, which leaves the
    // cartridge's own size in force.
    QTest::newRow("nothing shown, sizes disagree")
        << "GM MK-1079 -00" << 0u << true << false << 0 << ""
        << QStringList{header, "Title: Plain Cartridge (Europe, rev. B) (1992, Harix, 256 KB)",
                       "Title: Plain Cartridge (Europe) (1991, Harix, 256 KB)",
                       "Title: Plain Cartridge (Europe, prototype) (1991, Harix, 512 KB)",
                       "The entries disagree on the size: the cartridge's own is taken."};
    QTest::newRow("none taken") << "GM T-81096 -00" << 1048576u << false << false << 0 << ""
                                << QStringList{"The built-in list [" + list + "] names Plain Cartridge (Europe) (256 "
                                               "KB) for this cartridge's serial, but the cartridge shows 1024 KB: not "
                                               "taken."};
    QTest::newRow("unknown serial") << "GM T-99999 -00" << 262144u << false << false << 0 << "" << QStringList();
}

void BuiltInKnownDumpsTest::infoHint()
{
    QFETCH(QString, serial);
    QFETCH(quint32, shown);
    QFETCH(bool, taken);
    QFETCH(bool, agreed);
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    const SerialIdentification known = identifyBySerial(sampleConsole(), headerWithSerial(serial), shown);
    QCOMPARE(known.lines, lines);
    QCOMPARE(known.taken, taken);
    QCOMPARE(known.agreed, agreed);
    QCOMPARE(known.size, size);
    QCOMPARE(known.title, title);
}

QTEST_GUILESS_MAIN(BuiltInKnownDumpsTest)
#include "test_built_in_known_dumps.moc"
