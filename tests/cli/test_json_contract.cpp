// --json's contract, docs/harix-dump.schema.json: what JsonReport makes in
// every state holds to it, and what breaks it (a key missing or extra, a
// hash in another format, an error that is no object) does not. The
// program's own output, command by command, is checked against it in
// test_harix_dump.cpp.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

#include "JsonSchemaCheck.h"
#include "cli/CliEnding.h"
#include "cli/JsonReport.h"

// A way to spoil a valid report, as a data column.
Q_DECLARE_METATYPE(std::function<void(QJsonObject &)>)

namespace {
// An empty object stands both for a schema that cannot be opened and for text that is no JSON
// object, since fromJson gives a null document on bad text; initTestCase turns that emptiness into
// a failure.
QJsonObject loadSchema()
{
    QFile file(QStringLiteral(HARIX_JSON_SCHEMA));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A dump that learned every fact there is.
QJsonObject fullDump()
{
    JsonReport report(QStringLiteral("dump"), QStringLiteral("md"));
    report.setDevice("/media/HARIX", "HARIX", "HX-FW 2.10");
    report.setCartridge("Gunstar Heroes (USA)", 1048576, "database", {{"year", "1993"}, {"publisher", "Sega"}});
    report.setHeader({{"title", "GUNSTAR HEROES"}, {"domestic_title", QVariant()}, {"serial", "GM 00001046-00"},
                      {"region", "U"}, {"size", 1048576}, {"checksum", "a903"}, {"checksum_ok", true}});
    report.setSaved("out.md", 1048576, 0x00C0FFEEu);
    report.setVerdict("Gunstar Heroes (USA)", "built-in table", QString(40, 'a'));
    report.setReading(2, 3, {QVariantMap{{"start", 0}, {"end", 8191}, {"reads", 3}, {"settled", true}}},
                      {"Suspect line: D3 (0 in every byte)."});
    // The fillers have the lengths of real hashes in hex, two digits per byte: 32 for MD5's 16
    // bytes and 64 for SHA-256's 32, as the 40 given to setVerdict fit SHA-1's 20.
    report.setHashes(QString(32, 'b'), QString(64, 'c'), "out.md.txt");
    DumpTrust trust;
    trust.level = DumpTrust::Level::Doubtful;
    trust.reasons = QStringList{"Bytes were settled by majority."};
    report.setTrust(trust);
    // The run ends with an exit code and an error, so the object has an error member that the
    // breach rows can edit or replace.
    return report.toJson(5, "doubtful", "the dump is doubtful: Bytes were settled by majority.");
}
}   // namespace

// The schema is loaded once and serves two opposite tests: valid reports must give no errors,
// spoilt ones at least one. A check that found nothing would pass the first, and one that refused
// everything the second. A change to the report's keys or formats has to reach the schema and
// fullDump together.
class JsonContractTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this first and runs no test function when it fails, so a schema that cannot be
    // loaded is told once, by its path.
    void initTestCase()
    {
        schema_ = loadSchema();
        QVERIFY2(!schema_.isEmpty(), HARIX_JSON_SCHEMA);
    }

    // Every state JsonReport can be in holds to the schema.
    void reportsHoldToTheSchema_data()
    {
        QTest::addColumn<QJsonObject>("object");
        const CliEnding usage = cliUsageError("unknown option 'bogus'.");
        QTest::newRow("a usage error before any command") << JsonReport(QString(), QString()).toJson(usage.code, usage.errorCode, usage.error);
        QTest::newRow("info that found nothing") << JsonReport("info", "sms").toJson(3, "no-dumper", "no dumper found");
        QTest::newRow("a dump with every fact") << fullDump();
        JsonReport learned("info", "md");
        learned.setCartridge("Learned Cart", 131072, "learned", {});
        QTest::newRow("a learned cartridge, no year or publisher") << learned.toJson(0, {}, {});
    }

    void reportsHoldToTheSchema()
    {
        QFETCH(QJsonObject, object);
        const QStringList errors = schemaErrors(schema_, object);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // These tie the object to this build's own constants, which agreement with the schema
        // alone does not prove.
        QCOMPARE(object.value("schema_version").toInt(), JsonReport::kSchemaVersion);
        QCOMPARE(object.value("program").toString(), QStringLiteral("harix-dump"));
        QCOMPARE(object.value("version").toString(), QStringLiteral(HARIX_VERSION));
    }

    // What a reader could not rely on is refused: each row spoils the full
    // dump's object in one way.
    void breachesAreCaught_data()
    {
        QTest::addColumn<std::function<void(QJsonObject &)>>("spoil");
        using Spoil = std::function<void(QJsonObject &)>;
        // QJsonObject::value gives a copy, so the inner object is changed and then inserted back;
        // without the second insert the report would stay valid. With "cartridge", "year" and
        // 1993, the text "1993" becomes a number and the publisher stays. Captures are by copy
        // because the function runs after the data function has returned.
        const auto nested = [](const char *key, const char *inner, const QJsonValue &value) {
            return Spoil([=](QJsonObject &o) {
                QJsonObject object = o.value(key).toObject();
                object.insert(inner, value);
                o.insert(key, object);
            });
        };
        QTest::newRow("a key missing") << Spoil([](QJsonObject &o) { o.remove("command"); });
        QTest::newRow("a key more") << Spoil([](QJsonObject &o) { o.insert("extra", 1); });
        QTest::newRow("another schema version") << Spoil([](QJsonObject &o) { o.insert("schema_version", 2); });
        QTest::newRow("an unknown command") << Spoil([](QJsonObject &o) { o.insert("command", "erase"); });
        QTest::newRow("the header's checksum with 0x") << nested("header", "checksum", "0xa903");
        QTest::newRow("a CRC-32 in capitals") << Spoil([](QJsonObject &o) { o.insert("crc32", "00C0FFEE"); });
        QTest::newRow("a SHA-1 too short") << Spoil([](QJsonObject &o) { o.insert("sha1", "abc"); });
        QTest::newRow("the error as text") << Spoil([](QJsonObject &o) { o.insert("error", "it failed"); });
        QTest::newRow("an error without its code") << Spoil([](QJsonObject &o) {
            o.insert("error", QJsonObject{{"message", "it failed"}});
        });
        QTest::newRow("an error code of no kind") << nested("error", "code", "oops");
        QTest::newRow("an exit code of no meaning") << Spoil([](QJsonObject &o) { o.insert("exit_code", 7); });
        QTest::newRow("a size as text") << Spoil([](QJsonObject &o) { o.insert("size", "1048576"); });
        QTest::newRow("a year as a number") << nested("cartridge", "year", 1993);
        QTest::newRow("a block without its reads") << Spoil([](QJsonObject &o) {
            // The whole unstable member is replaced. Its one block has start and end but neither
            // reads nor settled, so the breach lies inside an array's element and the check has to
            // go down to it.
            o.insert("unstable", QJsonObject{{"bytes", 3}, {"blocks", QJsonArray{QJsonObject{{"start", 0}, {"end", 1}}}}});
        });
    }

    void breachesAreCaught()
    {
        QFETCH(std::function<void(QJsonObject &)>, spoil);
        QJsonObject object = fullDump();
        // The unspoilt object is checked first: if fullDump itself had drifted from the schema,
        // the rows would pass whatever their spoil did.
        QVERIFY(schemaErrors(schema_, object).isEmpty());
        spoil(object);
        QVERIFY(!schemaErrors(schema_, object).isEmpty());
    }

    // A keyword the check does not know would be passed over: refused.
    void unknownKeywordsAreRefused()
    {
        // The empty object satisfies type, so the error can come from oneOf alone. If it were
        // passed over, a schema using such a keyword would look enforced while nothing checked it.
        const QJsonObject schema{{"type", "object"}, {"oneOf", QJsonArray{}}};
        QVERIFY(!schemaErrors(schema, QJsonObject()).isEmpty());
    }

private:
    QJsonObject schema_;
};


QTEST_GUILESS_MAIN(JsonContractTests)
#include "test_json_contract.moc"
