// The text report saved beside a dump or a save RAM file: one "Key: value"
// line each, in sections, UTF-8, so that people who keep their dumps and
// the catalogues that list them find which dumper, program and version,
// when, the hashes they compare, and how the cartridge read.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>

#include "core/RomHashes.h"

struct DumpJudgement;

class DumpReport {
public:
    // "[Name]", after a blank line unless it is the first.
    void section(const QString &name);
    // "Key: value". The value is outside text as often as not (a title, a
    // label, a path): its control characters are written out as in the log.
    void line(const QString &key, const QString &value);
    QByteArray utf8() const;

    // What opens every report: the program, the system, the time, the
    // dumper and the console.
    struct Run {
        QDateTime startedUtc;
        QString drive, label, firmware;
        QString console;
    };
    void addRun(const Run &run);
    // What the cartridge's header states and how the dump agrees with its
    // checksum.
    void addHeader(const DumpJudgement &judgement);
    // The saved file: its name, folder, size and hashes.
    void addFile(const QString &path, size_t size, const RomHashes &hashes);
    // How long the run took from its start to the saved file.
    void addTiming(double seconds, size_t bytes);

    // The report's file: the saved file's name plus ".txt".
    static QString pathFor(const QString &savedFile);
    // Saves the report beside `savedFile`, whole or not at all, replacing an
    // earlier one; false, with the reason, when it cannot.
    bool saveBeside(const QString &savedFile, QString *why) const;

private:
    QStringList lines_;
};

// Hexadecimal in lower case, as catalogues write hashes.
QString hexOf(const QByteArray &bytes);
QString crc32Text(uint32_t crc);
