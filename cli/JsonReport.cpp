/*
 * Gathers what a run learns through separate setters and turns it into one JSON object at the end.
 * Each setter replaces its whole group of facts, so they may come in any order and the last call
 * for a group counts. An object or text that was never set stays empty, and toJson writes it as
 * null, so the keys are the same for every run.
 */
#include "cli/JsonReport.h"

#include <QJsonArray>
#include <QJsonValue>

#include "cli/CliTable.h"

namespace {
// Emptiness itself marks a fact as not learned, so no setter has to keep a flag beside its object.
QJsonValue orNull(const QJsonObject &object)
{
    return object.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(object);
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}
}   // namespace

JsonReport::JsonReport(const QString &command, const QString &consoleKey) : command_(command), console_(consoleKey)
{
}

void JsonReport::setDevice(const QString &path, const QString &label, const QString &firmware)
{
    device_ = {{"path", path}, {"label", label}, {"firmware", firmware}};
}

void JsonReport::setCartridge(const QString &title, int size, const QString &source, const QVariantMap &details)
{
    // A key missing from the details gives an empty string and so null; an empty title or source
    // stays "".
    cartridge_ = {{"title", title},
                  {"size", size},
                  {"source", source},
                  {"year", textOrNull(details.value(QStringLiteral("year")).toString())},
                  {"publisher", textOrNull(details.value(QStringLiteral("publisher")).toString())}};
}

void JsonReport::setSaved(const QString &file, int size, quint32 crc32)
{
    // Padded with zeros to eight digits: 0x1A2B becomes "00001a2b".
    saved_ = {{"file", file}, {"size", size}, {"crc32", QStringLiteral("%1").arg(crc32, 8, 16, QLatin1Char('0'))}};
}

void JsonReport::setHeader(const QVariantMap &facts)
{
    header_ = QJsonObject::fromVariantMap(facts);
}

void JsonReport::setVerdict(const QString &name, const QString &source, const QString &sha1)
{
    // Without a name the source is dropped too and "verified" becomes null, but the SHA-1 is kept
    // either way.
    verified_ = name.isEmpty() ? QJsonObject() : QJsonObject{{"name", name}, {"source", source}};
    sha1_ = sha1;
}

void JsonReport::setReading(int reads, int unstableBytes, const QVariantList &blocks, const QStringList &suspectLines)
{
    reads_ = reads;
    // Not empty even for 0 bytes and no blocks, so a dump that read steadily reports zeros here,
    // not null.
    unstable_ = {{"bytes", unstableBytes}, {"blocks", QJsonArray::fromVariantList(blocks)}};
    suspectLines_ = suspectLines;
}

void JsonReport::setHashes(const QString &md5, const QString &sha256, const QString &reportFile)
{
    md5_ = md5;
    sha256_ = sha256;
    reportFile_ = reportFile;
}

void JsonReport::setTrust(const DumpTrust &trust)
{
    trust_ = trust;
}

QJsonObject JsonReport::toJson(int exitCode, const QString &errorCode, const QString &error) const
{
    QJsonObject object{{"schema_version", kSchemaVersion},
                       {"program", cliProgramName()},
                       {"version", QStringLiteral(HARIX_VERSION)},
                       {"command", textOrNull(command_)},
                       {"console", textOrNull(console_)},
                       {"device", orNull(device_)},
                       {"cartridge", orNull(cartridge_)},
                       {"header", orNull(header_)}};
    // These three sit at the top level, so the null is chosen for each key: value() on an empty
    // object gives Undefined, and inserting that would leave the key out.
    for (const char *key : {"file", "size", "crc32"})
        object.insert(QLatin1String(key), saved_.isEmpty() ? QJsonValue(QJsonValue::Null) : saved_.value(QLatin1String(key)));
    object.insert(QStringLiteral("trust"),
                  trust_.level == DumpTrust::Level::None ? QJsonValue(QJsonValue::Null) : QJsonValue(trust_.word()));
    object.insert(QStringLiteral("trust_reasons"), QJsonArray::fromStringList(trust_.reasons));
    object.insert(QStringLiteral("verified"), orNull(verified_));
    object.insert(QStringLiteral("sha1"), textOrNull(sha1_));
    object.insert(QStringLiteral("md5"), textOrNull(md5_));
    object.insert(QStringLiteral("sha256"), textOrNull(sha256_));
    object.insert(QStringLiteral("report"), textOrNull(reportFile_));
    // 0 is the initial value, so it means that no reading was reported.
    object.insert(QStringLiteral("reads"), reads_ ? QJsonValue(reads_) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("unstable"), orNull(unstable_));
    object.insert(QStringLiteral("suspect_lines"), QJsonArray::fromStringList(suspectLines_));
    // The code alone decides: a message that comes without a code is not written.
    object.insert(QStringLiteral("error"), errorCode.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonObject{{"code", errorCode}, {"message", error}});
    object.insert(QStringLiteral("exit_code"), exitCode);
    return object;
}
