// The verdict on a ROM against lists of known dumps and the built-in table:
// the line both front ends print, and whether it verifies (and may be
// learned), is a known bad dump, or only shares a CRC-32 and a size. Then
// how far a dump is trusted, from all that speaks for and against it, and
// what its own bytes say of the cartridge's size.
#include <QtTest>

#include "core/DumpTrust.h"
#include "core/KnownDumps.h"
#include "core/SizeShown.h"
#include "core/Verdict.h"

#include <functional>
#include <memory>

namespace {

// "Set": a good dump, a bad dump, one with a SHA-1, and names holding "%1",
// a line break and a tab. "Extra %2": a good copy of what "Set" knows as bad
// at 8192 bytes / 0x88888888.
const QByteArray setList = R"(<datafile><header><name>Set</name></header>
  <game name="Alpha"><rom name="a" size="1024" crc="11111111"/></game>
  <game name="Broken"><rom name="b" size="2048" crc="22222222" status="baddump"/></game>
  <game name="Hashed"><rom name="h" size="4096" crc="33333333" sha1="1111111111111111111111111111111111111111"/></game>
  <game name="Odd %1&#10;Name&#9;X"><rom name="o" size="16" crc="44444444" sha1="1111111111111111111111111111111111111111"/></game>
  <game name="Bad %1&#10;Odd"><rom name="bo" size="32" crc="55555555" status="baddump"/></game>
  <game name="Bad here"><rom name="bh" size="8192" crc="88888888" status="baddump"/></game>
  <game name="Bad hashed"><rom name="bd" size="64" crc="66666666" status="baddump" sha1="1111111111111111111111111111111111111111"/></game>
</datafile>)";
// The list's name carries "%2" because such a mark would be replaced if the name went through a
// later QString::arg call. The row "bad in one list, good in another" expects it back unchanged in
// both the line and the source.
const QByteArray extraList = R"(<datafile><header><name>Extra %2</name></header>
  <game name="Good there"><rom name="g" size="8192" crc="88888888"/></game>
</datafile>)";

// Twenty raw bytes, as a SHA-1 digest is long; written in hex they are the forty ones of the sha1
// attributes in setList. The lists hold digests as hex text, while judgeDump is handed raw bytes.
const QByteArray sha1Ones = QByteArray(20, '\x11');
// This digest matches no entry of either list. Paired with an entry that has a SHA-1 it makes a
// mismatch; paired with one that has none, such as Alpha, it must change nothing.
const QByteArray sha1Twos = QByteArray(20, '\x22');

}   // namespace

// Qt Test calls the private slots itself: a slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once for each row. A renamed test needs its _data
// partner renamed with it, or its QFETCH calls find no data.
class VerdictTest : public QObject {
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
    void trust_data();
    void trust();
    void repeats_data();
    void repeats();
};

// Values in a row are matched to the columns by position, and their types must fit exactly. That
// is why the numbers carry a "u" suffix for quint32, and why an absent SHA-1 is written
// QByteArray(): a plain string literal is stored as a QString.
void VerdictTest::judge_data()
{
    QTest::addColumn<bool>("lists");        // Set and Extra loaded, else none
    QTest::addColumn<QString>("table");     // the table's answer; null: no table
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("crc");
    QTest::addColumn<QByteArray>("sha1");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("knownBad");

    const QString none;
    const QString unknown("");   // a table that knows nothing of it

    // Alpha has no SHA-1 in the list, so size 1024 and CRC-32 0x11111111 are enough, whatever
    // digest the dump has.
    QTest::newRow("verified by a list")
        << true << none << 1024u << 0x11111111u << sha1Twos << "Verified: Alpha [Set]" << "Alpha" << "Set" << true
        << false;
    QTest::newRow("verified with its SHA-1") << true << unknown << 4096u << 0x33333333u << sha1Ones
                                             << "Verified: Hashed [Set]" << "Hashed" << "Set" << true << false;
    // The XML references &#10; and &#9; are read as a real line break and tab. The printed line
    // must show them as backslash escapes so it stays one line, while the name field keeps the
    // real characters.
    QTest::newRow("name shown visibly, its %1 kept")
        << true << none << 16u << 0x44444444u << sha1Ones << "Verified: Odd %1\\nName\\tX [Set]"
        << "Odd %1\nName\tX" << "Set" << true << false;

    QTest::newRow("known bad dump") << true << none << 2048u << 0x22222222u << sha1Twos
                                    << "Known bad dump: Broken [Set]" << "" << "" << false << true;
    // The table would answer "Table Cart", but a bad entry in a list comes first. Name and source
    // stay empty, so nothing here can pass for a verified title.
    QTest::newRow("known bad dump, though the table knows it")
        << true << "Table Cart" << 2048u << 0x22222222u << sha1Twos << "Known bad dump: Broken [Set]" << ""
        << "" << false << true;
    QTest::newRow("known bad dump, name shown visibly")
        << true << none << 32u << 0x55555555u << QByteArray() << "Known bad dump: Bad %1\\nOdd [Set]" << ""
        << "" << false << true;
    QTest::newRow("known bad dump with its SHA-1") << true << none << 64u << 0x66666666u << sha1Ones
                                                   << "Known bad dump: Bad hashed [Set]" << "" << "" << false
                                                   << true;
    // Set is loaded first and calls this dump bad, yet the good entry in Extra decides. A search
    // that stopped at the first matching entry would fail this row.
    QTest::newRow("bad in one list, good in another")
        << true << none << 8192u << 0x88888888u << sha1Ones << "Verified: Good there [Extra %2]" << "Good there"
        << "Extra %2" << true << false;

    QTest::newRow("SHA-1 differs") << true << none << 4096u << 0x33333333u << sha1Twos
                                   << "Not verified: CRC-32 and size match Hashed [Set], but the SHA-1 differs."
                                   << "" << "" << false << false;
    // A differing SHA-1 also keeps the table from verifying the dump: the table is asked by two
    // numbers alone and would not notice the difference.
    QTest::newRow("SHA-1 differs, though the table knows it")
        << true << "Table Cart" << 4096u << 0x33333333u << sha1Twos
        << "Not verified: CRC-32 and size match Hashed [Set], but the SHA-1 differs." << "" << "" << false
        << false;
    QTest::newRow("SHA-1 differs, name shown visibly")
        << true << none << 16u << 0x44444444u << sha1Twos
        << "Not verified: CRC-32 and size match Odd %1\\nName\\tX [Set], but the SHA-1 differs." << "" << ""
        << false << false;
    // With another SHA-1 this is not the bad dump that the list describes, so knownBad is false,
    // but it is not verified either.
    QTest::newRow("SHA-1 differs from a bad dump's")
        << true << none << 64u << 0x66666666u << sha1Twos
        << "Not verified: CRC-32 and size match Bad hashed [Set], but the SHA-1 differs." << "" << "" << false
        << false;

    // The message gives the CRC-32 in hex and the size in decimal.
    QTest::newRow("unknown to the lists") << true << none << 1024u << 0xdeadbeefu << sha1Ones
                                          << "Not verified: no known dump has CRC-32 0xdeadbeef and size 1024."
                                          << "" << "" << false << false;
    QTest::newRow("unknown to lists and table")
        << true << unknown << 1024u << 0xdeadbeefu << sha1Ones
        << "Not verified: no known dump has CRC-32 0xdeadbeef and size 1024." << "" << "" << false << false;
    // A table match fills name and source as a list match does, but listed stays false, which is
    // how a caller tells the two apart.
    QTest::newRow("built-in table") << false << "Table Cart" << 1024u << 0xdeadbeefu << sha1Ones
                                    << "Verified: Table Cart [built-in table]" << "Table Cart" << "built-in table"
                                    << false << false;
    QTest::newRow("built-in table after the lists")
        << true << "Table Cart" << 1024u << 0xdeadbeefu << sha1Ones << "Verified: Table Cart [built-in table]"
        << "Table Cart" << "built-in table" << false << false;
    // 0xabc is printed without leading zeros. Having a table also changes the message: with
    // neither lists nor table, the next row expects to be told that no list is loaded.
    QTest::newRow("a table that knows nothing")
        << false << unknown << 1024u << 0xabcu << sha1Ones
        << "Not verified: no known dump has CRC-32 0xabc and size 1024." << "" << "" << false << false;
    // Size and CRC-32 are Alpha's, so this row would verify if the lists were loaded.
    QTest::newRow("nothing loaded") << false << none << 1024u << 0x11111111u << sha1Ones
                                    << "Not verified: no list of known dumps is loaded." << "" << "" << false
                                    << false;
}

// Builds the lists and the lookup a row asks for, passes them to judgeDump in one call, and
// compares every field, so a row also pins down the fields that must stay empty or false.
void VerdictTest::judge()
{
    QFETCH(bool, lists);
    QFETCH(QString, table);
    QFETCH(quint32, size);
    QFETCH(quint32, crc);
    QFETCH(QByteArray, sha1);
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(bool, listed);
    QFETCH(bool, knownBad);

    QVector<std::shared_ptr<const KnownDumpList>> loaded;
    if (lists) {
        auto set = std::make_shared<KnownDumpList>();
        auto extra = std::make_shared<KnownDumpList>();
        QString error;
        // QVERIFY2 leaves the test at once when the list fails to parse and prints the parser's
        // error, so broken test data is not mistaken for a wrong verdict.
        QVERIFY2(set->loadFromData(setList, QStringLiteral("set.dat"), &error), qPrintable(error));
        QVERIFY2(extra->loadFromData(extraList, QStringLiteral("extra.dat"), &error), qPrintable(error));
        loaded << set << extra;
    }
    // Left as constructed when the row has no table. The test below asks isNull rather than
    // isEmpty, because an empty answer still means that a table exists. The lambda ignores its two
    // arguments, so these rows do not check their order.
    BuiltInLookup builtIn;
    if (!table.isNull())
        builtIn = [table](uint32_t, uint32_t) { return table; };

    const Verdict verdict = judgeDump(loaded, size, crc, sha1, builtIn);
    QCOMPARE(verdict.line, line);
    QCOMPARE(verdict.name, name);
    QCOMPARE(verdict.source, source);
    QCOMPARE(verdict.listed, listed);
    QCOMPARE(verdict.knownBad, knownBad);
    // The verdict carries the digest as lowercase hex, also when the dump is not verified; an
    // empty digest gives an empty text.
    QCOMPARE(verdict.sha1, sha1.toHex());
}

// Qt needs both declarations to carry these types through addColumn and QFETCH. They must stand at
// global scope and before the first use in trust_data.
Q_DECLARE_METATYPE(TrustFacts)
Q_DECLARE_METATYPE(DumpTrust::Level)

// One value from every fact: a known dump outranks whatever speaks against
// a read; without one, any fact against it makes the dump doubtful, and its
// reasons are those facts; with none, it is not verified.
void VerdictTest::trust_data()
{
    QTest::addColumn<TrustFacts>("facts");
    QTest::addColumn<DumpTrust::Level>("level");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("reasons");
    using L = DumpTrust::Level;
    const QString known = QStringLiteral("Verified: Cart [List]");
    // Gives each row fresh facts with one common size, 262144 / 1024 = 256 KB, and then applies
    // the row's changes. The setter runs at once, so a setter may capture "known" by reference.
    const auto facts = [](const std::function<void(TrustFacts &)> &set) {
        TrustFacts f;
        f.size = 262144;
        set(f);
        return f;
    };
    QTest::newRow("nothing for, nothing against") << facts([](TrustFacts &) {}) << L::NotVerified << "not-verified"
                                                  << QStringList{"No known dump matches it, and nothing speaks against it."};
    QTest::newRow("a known dump") << facts([&](TrustFacts &f) { f.knownDump = known; }) << L::Verified << "verified"
                                  << QStringList{known};
    // Four facts speak against this dump, yet the reasons hold the list's line alone.
    QTest::newRow("a known dump outranks everything against")
        << facts([&](TrustFacts &f) {
               f.knownDump = known;
               f.checksumMismatch = true;
               f.settledBytes = 3;
               f.suspectLines = QStringList{"Suspect line: D3 (data)."};
               f.shownSize = 131072;
           })
        << L::Verified << "verified" << QStringList{known};
    // The one fact here that beats a known dump: nothing was read, so a match says nothing about a
    // cartridge. The list's line is dropped from the reasons.
    QTest::newRow("a blank window, whatever a list says")
        << facts([&](TrustFacts &f) {
               f.knownDump = known;
               f.blank = true;
           })
        << L::Doubtful << "doubtful" << QStringList{"The cartridge window reads blank: no cartridge was read."};
    QTest::newRow("the header checksum") << facts([](TrustFacts &f) { f.checksumMismatch = true; }) << L::Doubtful
                                         << "doubtful" << QStringList{"The header's checksum does not match the ROM."};
    QTest::newRow("settled by majority") << facts([](TrustFacts &f) { f.settledBytes = 12; }) << L::Doubtful
                                         << "doubtful"
                                         << QStringList{"Settled by majority: 12 bytes read differently."};
    QTest::newRow("a suspect line") << facts([](TrustFacts &f) { f.suspectLines = QStringList{"Suspect line: D6 (data)."}; })
                                    << L::Doubtful << "doubtful" << QStringList{"Suspect line: D6 (data)."};
    QTest::newRow("a known bad dump") << facts([](TrustFacts &f) { f.knownBadDump = "Known bad dump: Cart [List]"; })
                                      << L::Doubtful << "doubtful" << QStringList{"Known bad dump: Cart [List]"};
    QTest::newRow("a SHA-1 that differs")
        << facts([](TrustFacts &f) { f.sha1Differs = "Not verified: CRC-32 and size match Cart [List], but the SHA-1 differs."; })
        << L::Doubtful << "doubtful"
        << QStringList{"Not verified: CRC-32 and size match Cart [List], but the SHA-1 differs."};
    // 131072 / 1024 = 128 KB, half the dump's 256 KB: a shown size below the dump's counts against
    // it.
    QTest::newRow("a mirror") << facts([](TrustFacts &f) { f.shownSize = 131072; }) << L::Doubtful << "doubtful"
                              << QStringList{"The cartridge shows 128 KB, but the dump is 256 KB."};
    // 524288 / 1024 = 512 KB, more than was dumped. The flag marks the shown size as a lower bound
    // and adds "at least" to the text.
    QTest::newRow("more past the end")
        << facts([](TrustFacts &f) {
               f.shownSize = 524288;
               f.shownAtLeast = true;
           })
        << L::Doubtful << "doubtful" << QStringList{"The cartridge shows at least 512 KB, but the dump is 256 KB."};
    // A shown size equal to the dump's is no reason for doubt, so the result is the same as with
    // no shown size.
    QTest::newRow("the size it shows is the dump's") << facts([](TrustFacts &f) { f.shownSize = 262144; })
                                                     << L::NotVerified << "not-verified"
                                                     << QStringList{"No known dump matches it, and nothing speaks against it."};
    // The size comes first among the reasons although it is set last here: the order belongs to
    // classifyTrust, not to the caller.
    QTest::newRow("every reason, in order")
        << facts([](TrustFacts &f) {
               f.checksumMismatch = true;
               f.settledBytes = 1;
               f.suspectLines = QStringList{"Suspect line: A3 (address)."};
               f.shownSize = 131072;
           })
        << L::Doubtful << "doubtful"
        << QStringList{"The cartridge shows 128 KB, but the dump is 256 KB.", "The header's checksum does not match the ROM.",
                       "Settled by majority: 1 bytes read differently.", "Suspect line: A3 (address)."};
}

void VerdictTest::trust()
{
    QFETCH(TrustFacts, facts);
    QFETCH(DumpTrust::Level, level);
    QFETCH(QString, word);
    QFETCH(QStringList, reasons);
    const DumpTrust trust = classifyTrust(facts);
    QVERIFY(trust.level == level);
    QCOMPARE(trust.word(), word);
    QCOMPARE(trust.reasons, reasons);

    // These checks do not depend on the row. A failed run has its own word, and a DumpTrust that
    // was never classified has an empty one, so it cannot be taken for a result.
    const DumpTrust failed = failedTrust(QStringLiteral("Cancelled; nothing was saved."));
    QCOMPARE(failed.word(), QStringLiteral("failed"));
    QCOMPARE(failed.title(), QStringLiteral("Failed"));
    QVERIFY(DumpTrust().word().isEmpty());
}

// A ROM read past its end shows itself again: the smallest power of two it
// repeats from, not below the smallest ROM; none where a byte breaks the
// repeat, or where the image is not a whole number of periods.
void VerdictTest::repeats_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<uint>("smallest");
    QTest::addColumn<uint>("period");
    // The ROM must not repeat within itself, or a shorter period would be found. Since i * 7 alone
    // repeats every 256 bytes modulo 256, i / 256 adds a different amount to each block: byte 0 is
    // 0, byte 1024 is 4 and byte 2048 is 8.
    QByteArray rom(4096, '\0');
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = char(i * 7 + i / 256);
    // Byte 8000 lies in the second copy, at 8000 - 4096 = 3904 within it. One flipped bit there
    // must be enough to deny the repeat, so the comparison has to reach nearly to the end.
    QByteArray broken = rom + rom;
    broken[8000] = char(broken[8000] ^ 1);
    // The whole image is not reported as its own period: 0 is expected, not 4096.
    QTest::newRow("no repeat") << rom << 1024u << 0u;
    QTest::newRow("twice") << rom + rom << 1024u << 4096u;
    // The image also repeats from 8192, but the smallest period is wanted.
    QTest::newRow("four times") << rom + rom + rom + rom << 1024u << 4096u;
    QTest::newRow("one byte breaks it") << broken << 1024u << 0u;
    // 12288 bytes are three periods of 4096. The period must be a power of two; the image's length
    // need not be.
    QTest::newRow("three times") << rom + rom + rom << 1024u << 4096u;
    // The true period of 4096 is below the smallest ROM allowed, and 8192 is the whole image.
    QTest::newRow("below the smallest ROM") << rom + rom << 8192u << 0u;
    // The same image gives 4096 when the smallest size is 1024; with 0 the search finds nothing.
    QTest::newRow("no smallest size") << rom + rom << 0u << 0u;
}

void VerdictTest::repeats()
{
    QFETCH(QByteArray, image);
    QFETCH(uint, smallest);
    QFETCH(uint, period);
    QCOMPARE(repeatsEvery(reinterpret_cast<const uint8_t *>(image.constData()), size_t(image.size()), smallest), period);
}

// Runs the tests under a QCoreApplication, without a display. The .moc file is included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(VerdictTest)
#include "test_verdict.moc"
