// The built-in game tables: invariants that a full table dropped in later
// must keep too, and the rows whose content is known.
#include <QSet>
#include <QTextCodec>
#include <QtTest>

#include "md/MdGameDatabase.h"
#include "sms/SmsGameDatabase.h"
#include "sms/SmsRomSizes.h"

namespace {
// The table has no length: a row whose rowIndex is -1 ends it, and that row's own value is not
// taken.
QSet<uint32_t> panelSizes(const OptionRow *table)
{
    QSet<uint32_t> sizes;
    for (int row = 0; table[row].rowIndex != -1; ++row)
        sizes.insert(uint32_t(table[row].optionValue));
    return sizes;
}

// Invalid bytes are counted in the converter state; a replacement character in the decoded text
// fails the check as well.
bool decodesAsGbk(const char *bytes)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QTextCodec::ConverterState state;
    const QString text = gbk->toUnicode(bytes, int(strlen(bytes)), &state);
    return state.invalidChars == 0 && !text.contains(QChar::ReplacementCharacter);
}
}   // namespace

// Each slot walks or probes the tables directly. A failed check returns from its slot at once, so
// only the first bad row is reported.
class GameDatabaseTests : public QObject {
    Q_OBJECT
private slots:
    void megaDriveInvariants()
    {
        // Without this an empty table would pass, since the loop would never run.
        QVERIFY(mdGameDatabaseRows > 0);
        for (size_t row = 0; row < mdGameDatabaseRows; ++row) {
            const MdGameRecord &r = mdGameDatabase[row];
            QVERIFY(r.title && *r.title);
            // These limits count bytes, not characters: a two-byte GBK character uses up two of
            // them.
            QVERIFY(strlen(r.title) <= 100 && strlen(r.publisher) <= 32 && strlen(r.alt_title) <= 94);
            QVERIFY(strlen(r.year) == 4 || strlen(r.year) == 5);
            QVERIFY(r.size > 0);
            for (const char *text : {r.title, r.year, r.publisher, r.alt_title})
                QVERIFY2(decodesAsGbk(text), r.title);
            // A shared key resolves to the earliest of its rows.
            QVERIFY(findMdGame(r.crc32) <= &r);
            // The position check alone would also accept an earlier row with a different key.
            QCOMPARE(findMdGame(r.crc32)->crc32, r.crc32);
        }
    }

    void megaDriveKnownRows()
    {
        const MdGameRecord *seganet = findMdGame(0xDD29139B);
        QVERIFY(seganet);
        QCOMPARE(QString(seganet->title), QStringLiteral("Aworg (Jpn, SegaNet)"));
        const MdGameRecord *sonic = findMdGame(0x9FD07B6A);
        QCOMPARE(QString(sonic->title), QStringLiteral("Sonic & Knuckles (World)"));
        QCOMPARE(sonic->size, 2097152u);
        const MdGameRecord *gunstar = findMdGame(0x204253C6);
        // The table holds GBK bytes, so they are decoded before being compared with the UTF-8
        // literal.
        QCOMPARE(QTextCodec::codecForName("GBK")->toUnicode(gunstar->alt_title),
                 QString::fromUtf8("ガンスターヒーローズ"));
        // Blocks of one repeated byte must find no row, or blank data would be named as a game.
        QCOMPARE(findMdGame(0xD8F49994), nullptr);   // 8192 zero bytes
        QCOMPARE(findMdGame(0xB4293435), nullptr);   // 8192 bytes of 0xFF
    }

    void masterSystemInvariants()
    {
        const QSet<uint32_t> sizes = panelSizes(smsRomSizes);
        QSet<uint32_t> fullCrcs;
        QSet<QString> names;
        for (size_t row = 0; row < smsGameDatabaseRows; ++row) {
            const SmsGameRecord &r = smsGameDatabase[row];
            QVERIFY2(sizes.contains(r.size), r.name);
            // full_crc32 must be unique, while the crc32 used for lookup may be shared between
            // rows.
            QVERIFY2(!fullCrcs.contains(r.full_crc32), r.name);
            fullCrcs.insert(r.full_crc32);
            QVERIFY2(!names.contains(QString(r.name)), r.name);
            names.insert(QString(r.name));
            const size_t length = strlen(r.name);
            QVERIFY(length >= 9 && length <= 90);
            // The cast matters where char is signed: a byte such as 0xE9 would be negative there
            // and pass the comparison.
            for (size_t i = 0; i < length; ++i)
                QVERIFY(uint8_t(r.name[i]) < 0x80);
            // At 8192 bytes both checksums must agree.
            if (r.size == 8192)
                QCOMPARE(r.crc32, r.full_crc32);
            // For a shared crc32 the lookup must not return a row after the first that has it.
            QVERIFY(findSmsGame(r.crc32) <= &r);
        }
    }

    void masterSystemKnownRows()
    {
        QCOMPARE(QString(findSmsGame(0xC2D1A562)->name),
                 QStringLiteral("8 in 1 - The Best Game Collection (A) (Korea) (Unl)"));
        const SmsGameRecord *teddy = findSmsGame(0xC4507250);
        QCOMPARE(QString(teddy->name), QStringLiteral("Teddy Boy Blues (Japan) (Proto) (Ep-MyCard)"));
        QCOMPARE(teddy->size, 49152u);
        QCOMPARE(findSmsGame(0xD8F49994), nullptr);
        QCOMPARE(findSmsGame(0xB4293435), nullptr);
        // The last row is searched too.
        const SmsGameRecord &last = smsGameDatabase[smsGameDatabaseRows - 1];
        // Compared by address, so this holds only while no earlier row has the last row's crc32.
        QCOMPARE(findSmsGame(last.crc32), &last);
    }
};

QTEST_MAIN(GameDatabaseTests)
#include "test_game_databases.moc"
