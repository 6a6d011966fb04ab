// The verdict on a ROM against lists of known dumps and the built-in table:
// the line both front ends print, and whether it verifies (and may be
// learned), is a known bad dump, or only shares a CRC-32 and a size.
#include <QtTest>

#include "core/KnownDumps.h"
#include "core/Verdict.h"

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
const QByteArray extraList = R"(<datafile><header><name>Extra %2</name></header>
  <game name="Good there"><rom name="g" size="8192" crc="88888888"/></game>
</datafile>)";

const QByteArray sha1Ones = QByteArray(20, '\x11');
const QByteArray sha1Twos = QByteArray(20, '\x22');

}   // namespace

class VerdictTest : public QObject {
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
};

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

    QTest::newRow("verified by a list")
        << true << none << 1024u << 0x11111111u << sha1Twos << "Verified: Alpha [Set]" << "Alpha" << "Set" << true
        << false;
    QTest::newRow("verified with its SHA-1") << true << unknown << 4096u << 0x33333333u << sha1Ones
                                             << "Verified: Hashed [Set]" << "Hashed" << "Set" << true << false;
    QTest::newRow("name shown visibly, its %1 kept")
        << true << none << 16u << 0x44444444u << sha1Ones << "Verified: Odd %1\\nName\\tX [Set]"
        << "Odd %1\nName\tX" << "Set" << true << false;

    QTest::newRow("known bad dump") << true << none << 2048u << 0x22222222u << sha1Twos
                                    << "Known bad dump: Broken [Set]" << "" << "" << false << true;
    QTest::newRow("known bad dump, though the table knows it")
        << true << "Table Cart" << 2048u << 0x22222222u << sha1Twos << "Known bad dump: Broken [Set]" << ""
        << "" << false << true;
    QTest::newRow("known bad dump, name shown visibly")
        << true << none << 32u << 0x55555555u << QByteArray() << "Known bad dump: Bad %1\\nOdd [Set]" << ""
        << "" << false << true;
    QTest::newRow("known bad dump with its SHA-1") << true << none << 64u << 0x66666666u << sha1Ones
                                                   << "Known bad dump: Bad hashed [Set]" << "" << "" << false
                                                   << true;
    QTest::newRow("bad in one list, good in another")
        << true << none << 8192u << 0x88888888u << sha1Ones << "Verified: Good there [Extra %2]" << "Good there"
        << "Extra %2" << true << false;

    QTest::newRow("SHA-1 differs") << true << none << 4096u << 0x33333333u << sha1Twos
                                   << "Not verified: CRC-32 and size match Hashed [Set], but the SHA-1 differs."
                                   << "" << "" << false << false;
    QTest::newRow("SHA-1 differs, though the table knows it")
        << true << "Table Cart" << 4096u << 0x33333333u << sha1Twos
        << "Not verified: CRC-32 and size match Hashed [Set], but the SHA-1 differs." << "" << "" << false
        << false;
    QTest::newRow("SHA-1 differs, name shown visibly")
        << true << none << 16u << 0x44444444u << sha1Twos
        << "Not verified: CRC-32 and size match Odd %1\\nName\\tX [Set], but the SHA-1 differs." << "" << ""
        << false << false;
    QTest::newRow("SHA-1 differs from a bad dump's")
        << true << none << 64u << 0x66666666u << sha1Twos
        << "Not verified: CRC-32 and size match Bad hashed [Set], but the SHA-1 differs." << "" << "" << false
        << false;

    QTest::newRow("unknown to the lists") << true << none << 1024u << 0xdeadbeefu << sha1Ones
                                          << "Not verified: no known dump has CRC-32 0xdeadbeef and size 1024."
                                          << "" << "" << false << false;
    QTest::newRow("unknown to lists and table")
        << true << unknown << 1024u << 0xdeadbeefu << sha1Ones
        << "Not verified: no known dump has CRC-32 0xdeadbeef and size 1024." << "" << "" << false << false;
    QTest::newRow("built-in table") << false << "Table Cart" << 1024u << 0xdeadbeefu << sha1Ones
                                    << "Verified: Table Cart [built-in table]" << "Table Cart" << "built-in table"
                                    << false << false;
    QTest::newRow("built-in table after the lists")
        << true << "Table Cart" << 1024u << 0xdeadbeefu << sha1Ones << "Verified: Table Cart [built-in table]"
        << "Table Cart" << "built-in table" << false << false;
    QTest::newRow("a table that knows nothing")
        << false << unknown << 1024u << 0xabcu << sha1Ones
        << "Not verified: no known dump has CRC-32 0xabc and size 1024." << "" << "" << false << false;
    QTest::newRow("nothing loaded") << false << none << 1024u << 0x11111111u << sha1Ones
                                    << "Not verified: no list of known dumps is loaded." << "" << "" << false
                                    << false;
}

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
        QVERIFY2(set->loadFromData(setList, QStringLiteral("set.dat"), &error), qPrintable(error));
        QVERIFY2(extra->loadFromData(extraList, QStringLiteral("extra.dat"), &error), qPrintable(error));
        loaded << set << extra;
    }
    BuiltInLookup builtIn;
    if (!table.isNull())
        builtIn = [table](uint32_t, uint32_t) { return table; };

    const Verdict verdict = judgeDump(loaded, size, crc, sha1, builtIn);
    QCOMPARE(verdict.line, line);
    QCOMPARE(verdict.name, name);
    QCOMPARE(verdict.source, source);
    QCOMPARE(verdict.listed, listed);
    QCOMPARE(verdict.knownBad, knownBad);
    QCOMPARE(verdict.sha1, sha1.toHex());
}

QTEST_GUILESS_MAIN(VerdictTest)
#include "test_verdict.moc"
