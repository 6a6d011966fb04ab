// The reader of lists of known dumps (Logiqx and software lists), on small
// synthetic lists written here: what it accepts, what it rejects and how it says so, and the lookups.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/KnownDumps.h"
#include "core/SoftwareList.h"

#include <sys/resource.h>
#include <sys/stat.h>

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
    // The attributes are pasted in as written, after a fixed name, so a row can pass broken or
    // missing ones and the message can be expected to speak of rom "g.bin". The rom has to stay on
    // the third line of this text, because the rows built from it expect their errors there.
    return QByteArray("<datafile>\n<game name=\"g\">\n<rom name=\"g.bin\" ") + attributes
           + "/>\n</game>\n</datafile>\n";
}

// A software list of four entries: three of one image (a Mega Drive
// cartridge with save RAM, a bad dump with a serial EEPROM, a Master System
// Codemasters cartridge with RAM) and one of two chips, left out.
const QByteArray softwareList = R"(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="seed" description="Seed cartridges">
<software name="plain"><description>Plain (Europe)</description><year>1991</year><publisher>Harix</publisher>
<info name="serial" value="MK-1079-50"/><info name="release" value="19910101"/>
<part name="cart" interface="megadriv_cart"><feature name="slot" value="rom_sram"/><feature name="ic1" value="MPR-1"/>
<dataarea name="rom" width="16" endianness="big" size="262144">
<rom name="p.bin" size="262144" crc="89abcdef" sha1="0123456789abcdef0123456789abcdef01234567"/></dataarea>
<dataarea name="sram" size="16384"></dataarea></part></software>
<software name="eep"><description>Eeprom (USA)</description><part name="cart" interface="megadriv_cart">
<feature name="slot" value="rom_eeprom"/><feature name="ic2" value="X24C01P"/>
<dataarea name="rom" width="16" size="0x20000"><rom name="e.bin" size="131072" crc="1" status="baddump"/></dataarea>
</part></software>
<software name="two"><description>Two chips</description><part name="cart" interface="megadriv_cart">
<dataarea name="rom" width="16" size="524288"><rom name="a" size="262144" crc="2" offset="0"/>
<rom name="b" size="262144" crc="3" offset="0x40000"/></dataarea></part></software>
<software name="cm"><description>Codemasters (Europe)</description><part name="cart" interface="sms_cart">
<feature name="slot" value="codemasters"/><dataarea name="rom" size="0x40000">
<rom name="c.sms" size="262144" crc="abcd1234" offset="000000"/></dataarea>
<dataarea name="ram" size="0x2000"></dataarea></part></software>
</softwarelist>
)";

// Opening for writing alone truncates, so the rows of a table can write the same path one after
// another without leftovers of a longer text. A file that can't be opened or a short write gives
// false. The file closes, and so reaches the disk, when the object goes out of scope, before the
// caller loads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns a lookup's result into names in the order found, so that one comparison checks the number,
// the order and the identity of the matches. The pointers must not be null, and the list they came
// from must still be alive.
QStringList names(const QVector<const KnownDump *> &dumps)
{
    QStringList list;
    for (const KnownDump *dump : dumps)
        list << dump->name;
    return list;
}

}   // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without the ending then runs once for each row. All of them run on one
// object, so what a test leaves in the folder is still there for the next.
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
    void entityFlood_data();
    void entityFlood();
    void badDumps();
    void gamesSharingSizeAndCrc();
    void acrossLists_data();
    void acrossLists();
    void softwareListEntries_data();
    void softwareListEntries();
    void softwareListCounts();
    void serialKeys_data();
    void serialKeys();

private:
    // Made with the test object, so the _data slots can already build paths in it, and removed
    // with its files when the object goes. Tests share it: each takes file names of its own, which
    // matters most for the FIFO and the symbolic link, since neither can be made over an existing
    // file.
    QTemporaryDir m_dir;
};

// Each text is written to known.dat and loaded: either it loads, with that
// many entries, list name and version, and the probe's first match named so;
// or it fails with "PATH:LINE: " and a message holding errorText.
void KnownDumpsTest::load_data()
{
    // The two helpers below stream their values in exactly this order and with these types; a
    // column added, moved or retyped here has to change in both.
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
    // A row that must fail. The values for a loaded list are fillers here. The error text may be a
    // part of the message, or empty where only the line and the presence of some message matter.
    const auto bad = [](const char *tag, const QByteArray &xml, int line, const QString &errorText) {
        QTest::newRow(tag) << xml << false << 0 << QString() << QString() << 0u << 0u << QString() << line
                           << errorText;
    };

    // Entries are counted by rom, not by game: two of Alpha and one of Beta make 3. The list's
    // name is written with a blank on either side and must come back without them.
    good("good list", goodList, 3, "Synthetic Set", "2024-01", 524288, 0x0badf00d, "Beta");
    // This list has no header, so its name falls back to that of the file, known.dat without its
    // suffix. The same "known" is expected in the other rows whose list gives no name.
    good("name from description",
         "<datafile><game><description> Gamma Deluxe </description>"
         "<rom name=\"g.bin\" size=\"16\" crc=\"1\"/></game></datafile>",
         1, "known", "", 16, 1, "Gamma Deluxe");
    // An empty name attribute counts as none. The description comes only after the rom, so the
    // entry's name can't be settled when the rom is read; it has to wait for the rest of the game.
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
    // The lost rom has no crc attribute, which is an error for other roms. The status therefore
    // has to be looked at before a CRC is demanded, or one missing dump would refuse the whole
    // list.
    good("nodump rom skipped",
         "<datafile><game name=\"e\"><rom name=\"lost.bin\" size=\"1024\" status=\"nodump\"/>"
         "<rom name=\"kept.bin\" size=\"1024\" crc=\"5\"/></game></datafile>",
         1, "known", "", 1024, 5, "e");
    good("baddump rom kept",
         "<datafile><game name=\"b\"><rom name=\"bad.bin\" size=\"2048\" crc=\"6\" status=\"baddump\"/>"
         "</game></datafile>",
         1, "known", "", 2048, 6, "b");
    good("verified and good statuses read as usual",
         "<datafile><game name=\"v\"><rom name=\"v.bin\" size=\"4\" crc=\"7\" status=\"verified\"/>"
         "<rom name=\"w.bin\" size=\"4\" crc=\"8\" status=\"good\"/></game></datafile>",
         2, "known", "", 4, 8, "v");
    good("Logiqx DOCTYPE",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
         "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
         "<datafile><game name=\"l\"><rom name=\"l.bin\" size=\"3\" crc=\"3\"/></game></datafile>",
         1, "known", "", 3, 3, "l");
    // A DTD written inside the file is accepted as long as it declares no entity. The rows that
    // declare one are refused, so the two together pin down that the entity is the reason and not
    // the internal subset.
    good("internal DTD subset without entities",
         "<!DOCTYPE datafile [\n<!ELEMENT datafile ANY>\n<!ATTLIST rom status CDATA \"good\">\n]>\n"
         "<datafile><game name=\"i\"><rom name=\"i.bin\" size=\"5\" crc=\"5\"/></game></datafile>",
         1, "known", "", 5, 5, "i");
    // The ampersand entity is built into XML and the character reference 43 hexadecimal is the
    // letter C. Neither needs a declaration, so refusing declared entities must leave both
    // working.
    good("predefined entities and character references",
         "<datafile><game name=\"A &amp; B &#x43;\"><rom name=\"a.bin\" size=\"6\" crc=\"6\"/></game></datafile>",
         1, "known", "", 6, 6, "A & B C");
    // 67108864 is 64 × 1024 × 1024, the largest size taken; the row for 67108865 further down is
    // refused. The CRC with all 32 bits set checks that the value is held unsigned and in full.
    good("largest size", oneRom("size=\"67108864\" crc=\"ffffffff\""), 1, "known", "", 67108864, 0xffffffff, "g");
    // The attributes that could not be parsed, a size of "huge" and a SHA-1 of "not hex", sit on a
    // disk and on a rom outside any game. They must be passed over without being checked, so only
    // f.bin counts.
    good("other elements skipped",
         "<datafile><header><name>N</name><clrmamepro forcenodump=\"required\"/></header>"
         "<game name=\"f\"><release name=\"r\" region=\"EUR\"/><rom name=\"f.bin\" size=\"8\" crc=\"8\"/>"
         "<disk name=\"d\" sha1=\"not hex\"/></game>"
         "<other><rom name=\"x\" size=\"huge\" crc=\"none\"/></other></datafile>",
         1, "N", "", 8, 8, "f");
    // The host lies under a domain reserved for examples, so the list can only load promptly if
    // the reader takes the DTD's address as mere text.
    good("external DTD named, not fetched",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
         "\"http://invalid.example/datafile.dtd\">\n"
         "<datafile><game name=\"h\"><rom name=\"h.bin\" size=\"2\" crc=\"2\"/></game></datafile>",
         1, "known", "", 2, 2, "h");

    bad("unclosed tag",
        "<datafile>\n<game name=\"a\">\n<rom name=\"a.bin\" size=\"1\" crc=\"1\"/>\n</datafile>\n", 4,
        "tag mismatch");
    // An empty error text is found in any message, so this row fixes only the line and, through
    // the size check in the test, that something is said after the prefix.
    bad("not XML", "size=1 crc=2\n", 1, "");
    bad("empty file", "", 1, "end of document");
    bad("root neither datafile nor softwarelist", "<?xml version=\"1.0\"?>\n<catalog name=\"x\">\n</catalog>\n", 2,
        "root element is <catalog>, not <datafile> or <softwarelist>");
    // Each entity repeats the one before it 16 times, so d holds 16 × 16 × 16 = 4096 copies of a.
    // The expected line is 6, where the DTD closes, which comes before the header that uses d: the
    // refusal must not wait for the expansion.
    bad("entity expanding beyond the limit",
        "<!DOCTYPE datafile [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n"
        "<datafile><header><name>&d;</name></header></datafile>\n",
        6, "the list declares entities in its DTD; such lists are not read");
    bad("entity declared, never used",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY co \"Harix\">]>\n<datafile></datafile>\n", 2,
        "the list declares entities in its DTD; such lists are not read");
    bad("entity after other declarations",
        "<!DOCTYPE datafile [\n<!ELEMENT datafile ANY>\n<!ENTITY x \"y\">\n]>\n<datafile></datafile>", 4,
        "the list declares entities in its DTD");
    // A parameter entity can be used only inside the DTD and would never show in the list's text,
    // yet it is refused like a general one.
    bad("parameter entity",
        "<!DOCTYPE datafile [\n<!ENTITY % p \"<!ELEMENT datafile ANY>\">\n]>\n<datafile></datafile>", 3,
        "the list declares entities in its DTD");
    bad("external entity",
        "<!DOCTYPE datafile [<!ENTITY x SYSTEM \"/etc/hostname\">]>\n<datafile>&x;</datafile>", 1,
        "the list declares entities in its DTD");

    // Software lists: the list's description names it; an entry's
    // description names its dump; an outside DTD is named, never fetched.
    good("software list", softwareList, 3, "Seed cartridges", "", 262144, 0x89abcdef, "Plain (Europe)");
    // Without a description the list's name attribute is used, ahead of the file's name, which
    // would have given "known".
    good("software list named by its name", "<softwarelist name=\"sms\"></softwarelist>", 0, "sms", "", 0, 0,
         QString());
    // The rom's size 0x10 reads as 16 here. Software lists may write sizes in hexadecimal, while a
    // datafile must not: the row "size hexadecimal" below gives the very same text to a datafile
    // and expects an error.
    good("software list with an outside DTD",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist SYSTEM \"http://invalid.example/softwarelist.dtd\">\n"
         "<softwarelist name=\"s\"><software name=\"x\"><description>X</description><part name=\"cart\">"
         "<dataarea name=\"rom\" size=\"16\"><rom name=\"x\" size=\"0x10\" crc=\"7\"/></dataarea></part></software>"
         "</softwarelist>",
         1, "s", "", 16, 7, "X");
    bad("software list declaring an entity",
        "<!DOCTYPE softwarelist [\n<!ENTITY x \"y\">\n]>\n<softwarelist><software><description>&x;</description>"
        "</software></softwarelist>",
        3, "the list declares entities in its DTD");
    bad("software list rom without crc",
        "<softwarelist>\n<software name=\"a\"><part name=\"cart\"><dataarea name=\"rom\" size=\"16\">\n"
        "<rom name=\"a.bin\" size=\"16\"/>\n</dataarea></part></software></softwarelist>",
        3, "rom \"a.bin\" has no crc");
    // No rom comes before the faulty save area, and the line is that of the area's own tag. A save
    // size is thus checked in its own right and isn't quietly read as zero.
    bad("software list save size not a number",
        "<softwarelist>\n<software name=\"a\"><part name=\"cart\">\n<dataarea name=\"sram\" size=\"lots\">"
        "</dataarea></part></software></softwarelist>",
        3, "data area \"sram\": size \"lots\" is not a number of bytes");
    // 0x4000001 is 67108865, one byte above 64 MiB. The bound is the datafile's, and writing the
    // number in hexadecimal must not get past it.
    bad("software list rom above 64 MiB",
        "<softwarelist><software><part><dataarea name=\"rom\"><rom name=\"r\" size=\"0x4000001\" crc=\"1\"/>"
        "</dataarea></part></software></softwarelist>",
        1, "size \"0x4000001\"");

    bad("size missing", oneRom("crc=\"1\""), 3, "rom \"g.bin\" has no size");
    bad("size not decimal", oneRom("size=\"12k\" crc=\"1\""), 3, "size \"12k\" is not a decimal number");
    bad("size hexadecimal", oneRom("size=\"0x10\" crc=\"1\""), 3, "size \"0x10\"");
    bad("size negative", oneRom("size=\"-1\" crc=\"1\""), 3, "size \"-1\"");
    bad("size empty", oneRom("size=\"\" crc=\"1\""), 3, "size \"\"");
    // Blanks are trimmed from names, but not from numbers: " 12" is refused rather than read as
    // 12.
    bad("size blank around", oneRom("size=\" 12\" crc=\"1\""), 3, "size \" 12\"");
    bad("size above 64 MiB", oneRom("size=\"67108865\" crc=\"1\""), 3, "size \"67108865\"");
    // 4294967312 is 2 to the power of 32, plus 16. Cut down to 32 bits it would become 16, a
    // perfectly good size, so the bound has to be tested before the value is narrowed.
    bad("size beyond 32 bits", oneRom("size=\"4294967312\" crc=\"1\""), 3, "size \"4294967312\"");
    bad("crc missing", oneRom("size=\"1\""), 3, "rom \"g.bin\" has no crc");
    bad("crc not hex", oneRom("size=\"1\" crc=\"xyz\""), 3, "crc \"xyz\" is not a CRC-32");
    // Fewer than eight digits are fine, as the "abcd" in the good list shows; nine are too many
    // even though all of them are hexadecimal.
    bad("crc nine digits", oneRom("size=\"1\" crc=\"123456789\""), 3, "crc \"123456789\"");
    bad("crc empty", oneRom("size=\"1\" crc=\"\""), 3, "crc \"\"");
    // At six characters this is short enough for a CRC-32, so the length doesn't catch it: the
    // digits themselves must be checked, and a parser that accepts a 0x prefix would let it
    // through.
    bad("crc with 0x", oneRom("size=\"1\" crc=\"0x1234\""), 3, "crc \"0x1234\"");
    // A SHA-1 has no short form as a CRC does. It must be exactly 40 digits, hence the rows with
    // 39 and 41 on either side.
    bad("sha1 39 digits", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef0123456\""), 3,
        "is not a SHA-1");
    bad("sha1 41 digits", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef012345678\""), 3,
        "is not a SHA-1");
    bad("sha1 not hex", oneRom("size=\"1\" crc=\"1\" sha1=\"0123456789abcdef0123456789abcdef0123456g\""), 3,
        "is not a SHA-1");
    // An empty SHA-1 is an error, whereas leaving the attribute out is allowed and means that the
    // rom has none.
    bad("sha1 empty", oneRom("size=\"1\" crc=\"1\" sha1=\"\""), 3, "sha1 \"\" is not a SHA-1");
}

// Writes the row's text to disk and loads it into a fresh list, then takes one of two ways: a
// failure is checked through its message, a success through the list's name, version, number of
// entries and one lookup.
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
        // The list was empty before, so a size of 0 shows that the entries read ahead of the error
        // were dropped. In "unclosed tag", for instance, one complete rom comes before the faulty
        // line.
        QCOMPARE(list.size(), 0);
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(list.size(), entries);
    QCOMPARE(list.name(), listName);
    QCOMPARE(list.version(), version);
    // Null, not empty, is the mark for "no probe", so a row expecting an empty name would still be
    // looked up.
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
    // The list writes only "abcd"; a short CRC is a number with its leading zeros left off, so it
    // must be found as 0000abcd and not as abcd0000.
    QTest::newRow("short lower case crc") << 131072u << 0x0000abcdu << "Alpha" << QByteArray();
    QTest::newRow("machine, mixed case, sha1")
        << 524288u << 0x0badf00du << "Beta" << QByteArray::fromHex("0123456789abcdef0123456789abcdef01234567");
}

// Looks each rom up by the numeric size and CRC and expects exactly one entry. Alpha's two roms
// share a name but not a key, so a lookup that went by game would give two. The SHA-1 is compared
// as 20 raw bytes, empty when the list has none.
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

// Files that cannot be lists are refused at once, with the path as given
// in the message: nothing is read from a FIFO (that would wait for a
// writer forever), a device or a file above the bound.
void KnownDumpsTest::unreadableFile_data()
{
    // The kind tells the test what to create before loading. "missing", "folder" and "system" need
    // nothing made: the path is either absent or already there.
    QTest::addColumn<QString>("kind");   // what is put at the path
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");  // "%1" stands for the path; a trailing "*" for the system's reason

    QTest::newRow("missing") << "missing" << m_dir.filePath(QStringLiteral("no-such-list.dat"))
                             << "%1: cannot be read: *";
    QTest::newRow("a folder") << "folder" << m_dir.path() << "%1 is not a regular file";
    QTest::newRow("a FIFO without a writer") << "fifo" << m_dir.filePath(QStringLiteral("list.fifo"))
                                             << "%1 is not a regular file";
    QTest::newRow("/dev/zero") << "system" << "/dev/zero" << "%1 is not a regular file";
    // The link itself is neither a device nor a regular file; the refusal has to come from what it
    // points to, so the type must be judged after following it.
    QTest::newRow("a symbolic link to /dev/zero") << "link to /dev/zero" << m_dir.filePath(QStringLiteral("zero.dat"))
                                                  << "%1 is not a regular file";
    QTest::newRow("above 512 MiB, a hole on the disk")
        << "too large" << m_dir.filePath(QStringLiteral("huge.dat")) << "%1 is larger than 512 MiB";
}

// Puts the row's kind of file at its path, loads a good list from memory first, then tries the
// path. That order allows one test to check the message, the time taken and that the earlier list
// survives.
void KnownDumpsTest::unreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, error);

    QVERIFY(m_dir.isValid());
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("too large")) {
        // A list that opens like a good one, then a hole up to one byte
        // above the bound.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(goodList) == goodList.size());
        // Growing the file by resizing writes no data, so where the file system supports holes it
        // takes hardly any disk space. One byte above the bound is the smallest size that must be
        // refused, and the good opening ensures that the contents are not the reason.
        QVERIFY(file.resize(KnownDumpList::maxFileBytes + 1));
    } else if (kind == QLatin1String("system") && !QFileInfo::exists(path)) {
        // Skips only the current row; the other kinds still run.
        QSKIP("this system has no such file");
    }

    KnownDumpList list;
    // Three entries are loaded beforehand so that the checks at the end have something to lose. A
    // null error pointer is allowed for callers that don't want the message.
    QVERIFY(list.loadFromData(goodList, QStringLiteral("good.dat"), nullptr));
    QString message;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!list.load(path, &message));
    // Reading half a gigabyte or an endless device would show up here as time. Five seconds leaves
    // ample room for a slow machine, since a refusal by file type or size needs no reading.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    const QString expected = error.arg(path);
    // The system's own wording varies, so only the part before the star is compared. The expected
    // text still includes the star when the sizes are compared, so at least two characters of
    // reason must follow the prefix.
    if (expected.endsWith(QLatin1Char('*')))
        QVERIFY2(message.startsWith(expected.chopped(1)) && message.size() > expected.size(), qPrintable(message));
    else
        QCOMPARE(message, expected);
    // The list loaded before stays.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.name(), QStringLiteral("Synthetic Set"));
}

// From memory the source name stands for the file, in messages and as the
// list's name when the header has none.
void KnownDumpsTest::fromMemory()
{
    KnownDumpList list;
    QString error;
    QVERIFY(!list.loadFromData("\n<datafile>\n<game>\n", QStringLiteral("memory.dat"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("memory.dat:4: ")), qPrintable(error));

    // The list has no header, so the name comes from the source: the folder goes and only the last
    // suffix is taken off, which leaves the dot in "My List.v2". Loading into the list that has
    // just failed must work as well.
    QVERIFY2(list.loadFromData(oneRom("size=\"1\" crc=\"1\""), QStringLiteral("/lists/My List.v2.dat"), &error),
             qPrintable(error));
    QCOMPARE(list.name(), QStringLiteral("My List.v2"));
    // Failing with nowhere to put the message must be harmless too; the null pointer may not be
    // written through.
    QVERIFY(!list.loadFromData("not xml", QStringLiteral("x"), nullptr));
}

// The second text is well-formed XML and fails only at its CRC, after a game has been opened. The
// entries in place must therefore not be cleared or replaced until the new text has been read to
// its end. The lookup at the close checks that the old entries can still be found, not merely
// counted.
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

// A list naming a local file as an external entity is refused at its DTD:
// the file's content never shows, in the list or in the message.
void KnownDumpsTest::externalEntityNotResolved()
{
    // The file really exists and can be read, so a reader that did resolve the entity would find
    // the marker. The text refers to it from the header's name and from a game's description, the
    // two places where it would become visible.
    const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "SECRET-MARKER"));
    const QByteArray xml = "<!DOCTYPE datafile [<!ENTITY x SYSTEM \"file://" + secret.toUtf8()
                           + "\">]>\n<datafile><header><name>[&x;]</name></header>"
                             "<game><description>[&x;]</description><rom name=\"a\" size=\"1\" crc=\"1\"/></game>"
                             "</datafile>";
    KnownDumpList list;
    QString error;
    QVERIFY(!list.loadFromData(xml, QStringLiteral("entity.dat"), &error));
    // Comparing the whole message, not just its start, is what rules out the file's content
    // appearing in it.
    QCOMPARE(error, QStringLiteral("entity.dat:1: the list declares entities in its DTD; such lists are not read"));
    QCOMPARE(list.size(), 0);
}

namespace {

// The largest resident size the process has had, in KiB.
long peakResidentKiB()
{
    // This figure is a high-water mark: it doesn't drop when memory is released. The difference
    // between two calls therefore shows how far the peak rose in between, even if the memory was
    // given back before the second call. Linux reports it in KiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}   // namespace

// Lists of about 300 KB whose DTD declares one entity and that reference it
// 100,000 times or more: read, they would expand to hundreds of megabytes.
// They are refused at the DTD, fast, without growing the process.
void KnownDumpsTest::entityFlood_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");

    // With 4000 bytes for each reference, the 100,000 references of the first row would expand to
    // 400,000,000 bytes, about 381 MiB, from a text of some 300 KB.
    const QByteArray value(4000, 'a');
    QByteArray inText = "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY e \"" + value + "\">]>\n"
                        "<datafile><header><name>";
    for (int i = 0; i < 100000; ++i)
        inText += "&e;";
    inText += "</name></header></datafile>\n";
    QTest::newRow("in the header's name") << inText << 2;

    // Here the references stand in attributes: twelve in each game's name and one in its rom's, so
    // 13 × 25,000 = 325,000 in all. The DTD is spread over three lines, and the line where it
    // closes, 3, is expected.
    QByteArray inAttributes = "<!DOCTYPE datafile [\n<!ENTITY e \"" + value + "\">\n]>\n<datafile>\n";
    for (int i = 0; i < 25000; ++i)
        inAttributes += "<game name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><rom name=\"&e;\" size=\"1\" crc=\"1\"/></game>\n";
    inAttributes += "</datafile>\n";
    QTest::newRow("in every game's name") << inAttributes << 3;

    // Each reference takes three characters and gives one, so expanding would make this text
    // smaller. A limit on the expanded size would not stop it; the refusal must rest on the
    // declaration alone.
    QByteArray small = "<!DOCTYPE datafile [<!ENTITY e \"x\">]><datafile><header><name>";
    for (int i = 0; i < 300000; ++i)
        small += "&e;";
    small += "</name></header></datafile>";
    QTest::newRow("a one-character entity 300,000 times") << small << 1;
}

// Loads the flood from a file and measures both time and memory around the load. The list must
// fail with the plain DTD message, naming the line where the DTD ends, instead of some limit
// reached later on.
void KnownDumpsTest::entityFlood()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);

    const QString path = m_dir.filePath(QStringLiteral("flood.dat"));
    QVERIFY(writeFile(path, xml));
    // Taken once the text has been built and written, so that the cost of preparing the row isn't
    // counted as the reader's.
    const long peakBefore = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    KnownDumpList list;
    QString error;
    QVERIFY(!list.load(path, &error));
    // Read straight after the load, before the message is compared, so that only the load is
    // timed.
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(error, path + QStringLiteral(":%1: the list declares entities in its DTD; such lists are not read")
                              .arg(line));
    QVERIFY2(elapsed < 500, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // The expanded text would be hundreds of MiB; the file and the parser's
    // state are a few.
    const long grown = peakResidentKiB() - peakBefore;
    // The peak is in KiB, so 64 × 1024 stands for 64 MiB: well above what the file itself needs
    // and well below the 381 MiB of the first row's expansion.
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

// A bad dump is kept, marked bad, beside good entries of other sizes and
// CRC-32s; a nodump entry still matches nothing.
void KnownDumpsTest::badDumps()
{
    const QByteArray xml = R"(<datafile>
  <game name="Good"><rom name="g" size="1024" crc="11111111"/></game>
  <game name="Bad"><rom name="b" size="1024" crc="22222222" status="baddump" sha1="2222222222222222222222222222222222222222"/></game>
  <game name="None"><rom name="n" size="1024" crc="33333333" status="nodump"/></game>
</datafile>)";
    KnownDumpList list;
    QString error;
    QVERIFY2(list.loadFromData(xml, QStringLiteral("bad.dat"), &error), qPrintable(error));
    // Of three roms two are kept; the nodump one is dropped even though, unlike the one in the
    // load table, it does carry a CRC.
    QCOMPARE(list.size(), 2);
    const QVector<const KnownDump *> good = list.find(1024, 0x11111111);
    QCOMPARE(good.size(), 1);
    QVERIFY(!good[0]->bad);
    const QVector<const KnownDump *> bad = list.find(1024, 0x22222222);
    QCOMPARE(bad.size(), 1);
    QVERIFY(bad[0]->bad);
    QCOMPARE(bad[0]->name, QStringLiteral("Bad"));
    // Forty hexadecimal digits of 2 make 20 bytes of 22 hexadecimal; the SHA-1 is held in that
    // binary form, not as text.
    QCOMPARE(bad[0]->sha1, QByteArray(20, '\x22'));
    QVERIFY(list.find(1024, 0x33333333).isEmpty());
}

// Games sharing a size and CRC-32 all come back, in the list's order; a
// neighbour differing in only one of the two does not.
void KnownDumpsTest::gamesSharingSizeAndCrc()
{
    // A, B and C share the key, with X and Y placed between them so that the matches don't stand
    // side by side in the text. X has the same CRC with another size, and Y the same size with a
    // CRC lower by one, so the lookup must use both parts of the key.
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
    // The order has to be that of the list, whatever way the entries are arranged for searching. B
    // writes its CRC in capitals and must still fall between A and C.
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
// SHA-1s); only "Second" knows 4096 bytes / 33333333. Bad dumps: "First"
// knows 8192 / 55555555 only as bad; 32768 / 77777777 as bad where "Second"
// knows it good; 16384 / 66666666 as bad with a SHA-1 of ones where
// "Second" has it good with a SHA-1 of twos; 65536 / 88888888 only as bad,
// with a SHA-1 of ones.
void KnownDumpsTest::acrossLists_data()
{
    // The rows together fix a ranking. A good dump whose SHA-1 doesn't contradict the one given
    // comes first, then a bad one that doesn't, then a good one that differs, and last a bad one
    // that differs. Within a rank the earlier list wins. A SHA-1 missing on either side
    // contradicts nothing.
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QByteArray>("sha1");
    QTest::addColumn<QString>("name");   // null: no match
    QTest::addColumn<QString>("listName");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<bool>("sha1Differs");

    const QByteArray sha1First = QByteArray(20, '\x11');
    const QByteArray sha1Second = QByteArray(20, '\x22');
    const QByteArray sha1Other = QByteArray(20, '\x33');

    // A SHA-1 is given, but the entry has none to compare with. That counts as a match on size and
    // CRC, not as a difference.
    QTest::newRow("first list wins") << 1024u << 0x11111111u << sha1Other << "first plain" << "First" << false
                                     << false;
    QTest::newRow("sha1 matches in the first") << 2048u << 0x22222222u << sha1First << "first sha1" << "First"
                                               << false << false;
    QTest::newRow("sha1 mismatch skips to the second")
        << 2048u << 0x22222222u << sha1Second << "second sha1" << "Second" << false << false;
    QTest::newRow("sha1 matches neither: the first that differs")
        << 2048u << 0x22222222u << sha1Other << "first sha1" << "First" << false << true;
    QTest::newRow("no sha1 given: size and crc decide")
        << 2048u << 0x22222222u << QByteArray() << "first sha1" << "First" << false << false;
    QTest::newRow("only in the second") << 4096u << 0x33333333u << QByteArray() << "second only" << "Second"
                                        << false << false;
    // The CRC exists in both lists with size 1024 and the size exists with another CRC, so each
    // half is known but not the pair. The null name tells the test to expect no match.
    QTest::newRow("right crc, wrong size") << 2048u << 0x11111111u << QByteArray() << QString() << QString()
                                           << false << false;
    QTest::newRow("right size, wrong crc") << 1024u << 0x11111112u << QByteArray() << QString() << QString()
                                           << false << false;

    QTest::newRow("known only as bad") << 8192u << 0x55555555u << sha1Other << "first bad" << "First" << true
                                       << false;
    QTest::newRow("good in a later list before bad in an earlier one")
        << 32768u << 0x77777777u << sha1Other << "second good" << "Second" << false << false;
    // The earlier list's bad dump has the SHA-1 asked for, while the later list's good one has
    // another. Agreement on the SHA-1 outweighs the bad mark, because the bad dump is the very
    // image that was looked up.
    QTest::newRow("bad that matches before good that differs")
        << 16384u << 0x66666666u << sha1First << "first bad sha1" << "First" << true << false;
    QTest::newRow("good that matches before bad that differs")
        << 16384u << 0x66666666u << sha1Second << "second differs" << "Second" << false << false;
    // Neither SHA-1 agrees, so being good decides, although the bad entry stands in the earlier
    // list.
    QTest::newRow("both differ: the good one told")
        << 16384u << 0x66666666u << sha1Other << "second differs" << "Second" << false << true;
    QTest::newRow("only a bad one differs") << 65536u << 0x88888888u << sha1Other << "first bad only" << "First"
                                            << true << true;
    QTest::newRow("bad without sha1 given") << 65536u << 0x88888888u << QByteArray() << "first bad only"
                                            << "First" << true << false;
}

// Loads both lists and searches them in order. A null name expects no dump and no difference
// reported; otherwise the entry, the list it came from and both flags are checked. The search then
// runs again with gaps among the lists.
void KnownDumpsTest::acrossLists()
{
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QByteArray, sha1);
    QFETCH(QString, name);
    QFETCH(QString, listName);
    QFETCH(bool, bad);
    QFETCH(bool, sha1Differs);

    const QByteArray first = R"(<datafile><header><name>First</name></header>
  <game name="first plain"><rom name="p" size="1024" crc="11111111"/></game>
  <game name="first sha1"><rom name="s" size="2048" crc="22222222" sha1="1111111111111111111111111111111111111111"/></game>
  <game name="first bad"><rom name="b" size="8192" crc="55555555" status="baddump"/></game>
  <game name="first bad sha1"><rom name="bs" size="16384" crc="66666666" status="baddump" sha1="1111111111111111111111111111111111111111"/></game>
  <game name="first bad then good"><rom name="bg" size="32768" crc="77777777" status="baddump"/></game>
  <game name="first bad only"><rom name="bo" size="65536" crc="88888888" status="baddump" sha1="1111111111111111111111111111111111111111"/></game>
</datafile>)";
    const QByteArray second = R"(<datafile><header><name>Second</name></header>
  <game name="second plain"><rom name="p" size="1024" crc="11111111"/></game>
  <game name="second sha1"><rom name="s" size="2048" crc="22222222" sha1="2222222222222222222222222222222222222222"/></game>
  <game name="second only"><rom name="o" size="4096" crc="33333333"/></game>
  <game name="second good"><rom name="g" size="32768" crc="77777777"/></game>
  <game name="second differs"><rom name="d" size="16384" crc="66666666" sha1="2222222222222222222222222222222222222222"/></game>
</datafile>)";
    // The match points into one of these lists, so both must outlive it and must not be loaded
    // again while it is in use.
    KnownDumpList listA;
    KnownDumpList listB;
    QString error;
    QVERIFY2(listA.loadFromData(first, QStringLiteral("a.dat"), &error), qPrintable(error));
    QVERIFY2(listB.loadFromData(second, QStringLiteral("b.dat"), &error), qPrintable(error));

    const KnownDumpMatch match = findKnownDump({&listA, &listB}, size, crc, sha1);
    if (name.isNull()) {
        QVERIFY(!match.dump);
        QVERIFY(!match.sha1Differs);
        return;
    }
    QVERIFY(match.dump);
    QCOMPARE(match.dump->name, name);
    QCOMPARE(match.dump->size, size);
    QCOMPARE(match.dump->crc32, crc);
    QCOMPARE(match.listName, listName);
    QCOMPARE(match.dump->bad, bad);
    QCOMPARE(match.sha1Differs, sha1Differs);
    if (sha1Differs)
        QVERIFY(!match.dump->sha1.isEmpty() && match.dump->sha1 != sha1);
    // Lists that are not there are passed over.
    const KnownDumpMatch withGap = findKnownDump({nullptr, &listA, nullptr, &listB}, size, crc, sha1);
    // Comparing pointers requires the very same entry, not just an equal one, so null lists can
    // neither end the search early nor change which list wins.
    QCOMPARE(withGap.dump, match.dump);
    QCOMPARE(withGap.sha1Differs, match.sha1Differs);
}

// Makes the enum usable as a column of a Qt Test table. The macro has to stand outside any
// function and before the first use of the type as a column.
Q_DECLARE_METATYPE(CartridgeHardware::SaveType)

// What a software list's entries carry: the description as the name, the
// year, publisher and serial, the bad-dump mark, and the board: a mapper
// (the console's own bus when the board only adds a save), the save's type,
// and its size (on the 16-bit bus an 8-bit RAM spans twice its bytes; an
// EEPROM's from its chip's name).
void KnownDumpsTest::softwareListEntries_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QString>("mapper");
    QTest::addColumn<CartridgeHardware::SaveType>("saveType");
    QTest::addColumn<quint32>("saveSize");
    using Save = CartridgeHardware::SaveType;
    // The list gives the save area as 16384 bytes, but 8192 is expected: each 8-bit cell takes up
    // a 16-bit word of the address space, so only half of the range holds data.
    QTest::newRow("save RAM on the 16-bit bus") << 262144u << 0x89abcdefu << "Plain (Europe)" << "MK-1079-50" << false
                                                << "none" << Save::Sram << 8192u;
    // This entry has no save area at all; the 128 bytes follow from the X24C01P named in its
    // second feature. The rom's area gives its size as 0x20000, which agrees with the rom's
    // 131072.
    QTest::newRow("serial EEPROM, bad dump") << 131072u << 1u << "Eeprom (USA)" << "" << true << "none" << Save::Eeprom
                                             << 128u;
    // Here 0x2000 is 8192 and stays 8192: this cartridge sits on an 8-bit bus, so the save size is
    // not halved. Its slot names a real mapper, which is kept, unlike "rom_sram" and "rom_eeprom",
    // which come out as "none".
    QTest::newRow("8-bit mapper and RAM") << 262144u << 0xabcd1234u << "Codemasters (Europe)" << "" << false
                                          << "codemasters" << Save::Sram << 8192u;
}

// Finds each entry in the shared software list by size and CRC and compares what it carries beyond
// them. The reference taken below points into the list, which therefore has to stay loaded until
// the last check.
void KnownDumpsTest::softwareListEntries()
{
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QFETCH(bool, bad);
    QFETCH(QString, mapper);
    QFETCH(CartridgeHardware::SaveType, saveType);
    QFETCH(quint32, saveSize);

    KnownDumpList list;
    QString error;
    QVERIFY2(list.loadFromData(softwareList, QStringLiteral("seed.xml"), &error), qPrintable(error));
    const QVector<const KnownDump *> found = list.find(size, crc);
    QCOMPARE(found.size(), 1);
    const KnownDump &dump = *found.first();
    QCOMPARE(dump.name, name);
    QCOMPARE(dump.serial, serial);
    QCOMPARE(dump.bad, bad);
    QCOMPARE(dump.hardware.mapper, mapper);
    QCOMPARE(dump.hardware.saveType, saveType);
    QCOMPARE(dump.hardware.saveSize, saveSize);
}

// An entry of several chips is left out and counted: its list hashes no
// whole image; so are one chip loaded swapped and an entry with no dump.
void KnownDumpsTest::softwareListCounts()
{
    QVERIFY(m_dir.isValid());
    KnownDumpList list;
    QString error;
    // HARIX_TEST_DATA must be a string literal set by the build, since the compiler joins it to
    // the file name that follows it.
    QVERIFY2(list.load(QStringLiteral(HARIX_TEST_DATA "/known-sample.xml"), &error), qPrintable(error));
    const SoftwareListCounts &counts = list.softwareListCounts();
    // Each entry falls under one heading, so the parts add up to the whole: 5 kept + 1 + 1 + 1
    // left out = 8. The list's own size must equal the number kept.
    QCOMPARE(counts.entries, 8);
    QCOMPARE(counts.kept, 5);
    QCOMPARE(counts.severalChips, 1);
    QCOMPARE(counts.loadedOtherwise, 1);
    QCOMPARE(counts.noDump, 1);
    QCOMPARE(list.size(), 5);
    QVERIFY(list.find(262144, 2).isEmpty());
    QVERIFY(list.find(1024, 4).isEmpty());
}

// A serial's keys: letters, a dash and the number without leading zeros,
// from each code the list or the header writes; nothing from other shapes.
void KnownDumpsTest::serialKeys_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("list, region suffix") << "MK-1079-50" << QStringList{"MK-1079"};
    // The first two codes differ only in the region suffix and give a single key, so repeats are
    // dropped. The keys keep the order in which they first appear, and the regions in brackets
    // yield nothing.
    QTest::newRow("list, several with regions") << "T-81096 (USA), T-81096-50 (Euro), G-4048 (JPN)"
                                                << QStringList{"T-81096", "G-4048"};
    // The leading GM and the revision after the number fall away, even with a blank before its
    // dash. The result equals the key of the list's "MK-1079-50", which is what allows a header
    // and a list entry to be matched.
    QTest::newRow("Mega Drive header") << "GM MK-1079 -00" << QStringList{"MK-1079"};
    // With no letters before the number there is no dash either: 00001009 loses its leading zeros
    // and becomes the bare "1009".
    QTest::newRow("Mega Drive header of digits") << "GM 00001009-00" << QStringList{"1009"};
    QTest::newRow("Master System product code") << "7008" << QStringList{"7008"};
    // None of the three fits letters, dash, digits: the first has a dot inside the number, the
    // second letters after it, and the third a letter straight after the dash. Part of such a code
    // must not be taken for a key.
    QTest::newRow("other shapes") << "027.420, GB94001JG, DS-G403" << QStringList();
    // A number made up of zeros has nothing left once they are removed, so it gives no key at all,
    // with letters before it or without. Otherwise unrelated cartridges would share one.
    QTest::newRow("zeros") << "GM 00000000-00, MK-000" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

void KnownDumpsTest::serialKeys()
{
    QFETCH(QString, serial);
    QFETCH(QStringList, keys);
    // The leading colons are needed: inside this class the plain name means the test slot itself,
    // not the free function being tested.
    QCOMPARE(::serialKeys(serial), keys);
}

// Runs the tests without a graphical application, so no display is needed. The moc file included
// after it is required because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(KnownDumpsTest)
#include "test_known_dumps.moc"
