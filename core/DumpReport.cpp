/*
 * Collects the report as text lines in the order of the calls and joins them only when the bytes
 * are asked for or saved. Each add method opens its own section, so the caller decides the order
 * of the sections. Values are made visible on the way in, while section names and keys are written
 * as given and must be plain text.
 */
#include "core/DumpReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

#include "core/CartridgeHeader.h"
#include "core/DumpJudgement.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"

void DumpReport::section(const QString &name)
{
    if (!lines_.isEmpty())
        lines_ << QString();
    lines_ << QLatin1Char('[') + name + QLatin1Char(']');
}

void DumpReport::line(const QString &key, const QString &value)
{
    lines_ << key + QStringLiteral(": ") + visibleText(value);
}

QByteArray DumpReport::utf8() const
{
    // The last line ends in a newline too, so a report without lines still gives one newline byte.
    return (lines_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

void DumpReport::addRun(const Run &run)
{
    section(QStringLiteral("Program"));
    line(QStringLiteral("Program"), QCoreApplication::applicationName());
    const QString version = QCoreApplication::applicationVersion();
    line(QStringLiteral("Version"), version.isEmpty() ? QStringLiteral("unknown") : version);
    line(QStringLiteral("Operating system"), QSysInfo::prettyProductName() + QStringLiteral(" (") +
                                                 QSysInfo::kernelType() + QLatin1Char(' ') +
                                                 QSysInfo::kernelVersion() + QLatin1Char(')'));
    // A UTC time in ISO format ends in Z, so the report reads the same in any time zone.
    line(QStringLiteral("Date"), run.startedUtc.toUTC().toString(Qt::ISODate));
    section(QStringLiteral("Dumper"));
    line(QStringLiteral("Drive"), run.drive);
    line(QStringLiteral("Label"), run.label);
    line(QStringLiteral("Firmware"), run.firmware);
    line(QStringLiteral("Console"), run.console);
}

void DumpReport::addHeader(const DumpJudgement &judgement)
{
    section(QStringLiteral("Header"));
    const HeaderSummary &header = judgement.header;
    if (!header.found) {
        line(QStringLiteral("Header"), QStringLiteral("none found"));
        return;
    }
    const auto optional = [](const QString &text) { return text.isEmpty() ? QStringLiteral("none") : text; };
    line(QStringLiteral("Title"), optional(header.title));
    if (!header.domesticTitle.isEmpty())
        line(QStringLiteral("Domestic title"), header.domesticTitle);
    line(QStringLiteral("Serial"), optional(header.serial));
    line(QStringLiteral("Region"), optional(header.region));
    line(QStringLiteral("Stated size"), header.romSize ? QString::number(header.romSize) : QStringLiteral("none"));
    line(QStringLiteral("Stated checksum"), hex16(header.checksum));
    const QString key = QStringLiteral("Header checksum");
    for (const QString &told : checksumLines(judgement.checksum)) {
        // These lines come ready for the log. One that starts with the key loses its first 15 + 2
        // characters, the key and ": ", because line() writes them again; any other line becomes a
        // note.
        if (told.startsWith(key + QStringLiteral(": ")))
            line(key, told.mid(key.size() + 2));
        else
            line(QStringLiteral("Note"), told);
    }
    if (judgement.checksum.result == ChecksumCheck::Result::Mismatch && !judgement.verdict.name.isEmpty())
        line(key, QStringLiteral("the known dump carries the same mismatch."));
}

void DumpReport::addFile(const QString &path, size_t size, const RomHashes &hashes)
{
    const QFileInfo file(path);
    section(QStringLiteral("File"));
    line(QStringLiteral("File"), file.fileName());
    line(QStringLiteral("Folder"), file.absolutePath());
    // The cast picks one overload of number() whatever type size_t is on the platform.
    line(QStringLiteral("Size"), QString::number(qulonglong(size)));
    line(QStringLiteral("CRC-32"), crc32Text(hashes.crc32));
    line(QStringLiteral("MD5"), hexOf(hashes.md5));
    line(QStringLiteral("SHA-1"), hexOf(hashes.sha1));
    line(QStringLiteral("SHA-256"), hexOf(hashes.sha256));
}

void DumpReport::addTiming(double seconds, size_t bytes)
{
    section(QStringLiteral("Timing"));
    line(QStringLiteral("Time taken"), QString::number(seconds, 'f', 3) + QStringLiteral(" s"));
    // A run of zero seconds shows 0.0 instead of dividing by zero; 1048576 bytes in 4 seconds give
    // 1024 / 4 = 256.0 KiB/s.
    const double speed = seconds > 0 ? double(bytes) / 1024.0 / seconds : 0.0;
    line(QStringLiteral("Average speed"), QString::number(speed, 'f', 1) + QStringLiteral(" KiB/s"));
}

QString DumpReport::pathFor(const QString &savedFile)
{
    // The suffix is added, not swapped for the extension: game.md gives game.md.txt, so files that
    // differ only in extension keep separate reports.
    return savedFile + QStringLiteral(".txt");
}

bool DumpReport::saveBeside(const QString &savedFile, QString *why) const
{
    const QByteArray text = utf8();
    std::string reason;
    if (saveFileSafely(pathFor(savedFile).toStdString(), reinterpret_cast<const uint8_t *>(text.constData()),
                       size_t(text.size()), &reason, Existing::Replace))
        return true;
    // The caller may pass null for `why`; the reason is then dropped and only false tells of the
    // failure.
    if (why)
        *why = QString::fromStdString(reason);
    return false;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString crc32Text(uint32_t crc)
{
    // Padded with zeros to eight digits: 0x1A2B gives 00001a2b.
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}
