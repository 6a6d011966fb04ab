// What --json prints: one object with what the run found and did, every key
// always there (docs/harix-dump.schema.json is its contract, and the manual
// page lists the keys). Keys are English snake case; facts the run did not
// learn are null; every checksum and hash is lower-case hex without "0x".
//   schema_version  this contract's version: 1
//   program, version  "harix-dump" and its version
//   command    "info", "dump", "verify", "read-save" or "write-save"; null
//              when the command line named none that could be read
//   console    "md" or "sms", or null
//   device     {"path", "label", "firmware"} of the dumper used, or null
//   cartridge  {"title", "size", "source": "database" or "learned", "year",
//              "publisher"} when identified, or null
//   header     what the cartridge's own header says: {"title", "domestic_title",
//              "serial", "region", "size", "checksum", "checksum_ok"}, the last
//              null after info alone; null without a header
//   file       the saved file, size its bytes, crc32 eight hex digits
//   trust      how far the dump or the file is trusted: "verified", "not-verified",
//              "doubtful" or "failed"; null for a run that judges no ROM
//   trust_reasons  why: what vouches for it, what speaks against it, or why
//              nothing was saved (a list of sentences)
//   verified   {"name", "source"} of the known dump the ROM is, or null
//   sha1       the saved ROM's SHA-1, or null
//   md5, sha256  the saved file's MD5 and SHA-256, or null
//   report     the report saved beside the file, or null
//   reads      the whole reads a dump made (1 or 2), or null without a dump
//   unstable   {"bytes", "blocks": [{"start", "end", "reads"}]} of a dump, or null
//   suspect_lines  the cartridge lines a dump found at fault (a list)
//   error      {"code", "message"}: why the run failed, or null
//   exit_code  the program's exit code
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "core/DumpTrust.h"

class JsonReport {
public:
    static constexpr int kSchemaVersion = 1;

    // `command`, `consoleKey`: empty when not known (a usage error).
    JsonReport(const QString &command, const QString &consoleKey);

    void setDevice(const QString &path, const QString &label, const QString &firmware);
    // `details`: "year", "publisher" where the table gives them.
    void setCartridge(const QString &title, int size, const QString &source, const QVariantMap &details);
    void setSaved(const QString &file, int size, quint32 crc32);
    void setHeader(const QVariantMap &facts);
    void setVerdict(const QString &name, const QString &source, const QString &sha1);
    // How a dump read the ROM: whole reads, the bytes settled by majority
    // and the blocks they were in, and the lines at fault.
    void setReading(int reads, int unstableBytes, const QVariantList &blocks, const QStringList &suspectLines);
    // The saved file's MD5 and SHA-256 in hex, and its report (each empty
    // when there is none).
    void setHashes(const QString &md5, const QString &sha256, const QString &reportFile);

    void setTrust(const DumpTrust &trust);

    // `errorCode`, `error`: CliEnding's, both empty when the run did what was asked.
    QJsonObject toJson(int exitCode, const QString &errorCode, const QString &error) const;

private:
    QString command_;
    QString console_;
    QJsonObject device_;
    QJsonObject cartridge_;
    QJsonObject saved_;
    QJsonObject header_;
    QJsonObject verified_;
    QString sha1_;
    QString md5_;
    QString sha256_;
    QString reportFile_;
    int reads_ = 0;
    QJsonObject unstable_;
    QStringList suspectLines_;
    DumpTrust trust_;
};
