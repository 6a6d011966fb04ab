// A report saved beside a dump or a save, read back as its sections'
// "Key: value" lines, and its hashes held against the saved file's own,
// computed here by zlib and QCryptographicHash rather than by the client.
#pragma once

#include <QCryptographicHash>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "FileBytes.h"

// Every "Key: value" line of a report (a key may come more than once);
// "[Section]" lines are kept under the key "[".
inline QMultiMap<QString, QString> reportLines(const QString &path)
{
    QMultiMap<QString, QString> lines;
    const QStringList text = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
    for (const QString &line : text) {
        if (line.startsWith(QLatin1Char('['))) {
            lines.insert(QStringLiteral("["), line);
            continue;
        }
        const int colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0)
            lines.insert(line.left(colon), line.mid(colon + 2));
    }
    return lines;
}

// The report beside `saved` names it and carries its size and hashes.
inline void checkReportHashes(const QString &report, const QByteArray &saved, const QString &fileName)
{
    const QMultiMap<QString, QString> lines = reportLines(report);
    QVERIFY2(!lines.isEmpty(), qPrintable(report));
    QCOMPARE(lines.value("File"), fileName);
    QCOMPARE(lines.value("Size"), QString::number(saved.size()));
    QCOMPARE(lines.value("CRC-32"), crcHex(saved));
    QCOMPARE(lines.value("MD5"), QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Md5).toHex()));
    QCOMPARE(lines.value("SHA-1"),
             QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Sha1).toHex()));
    QCOMPARE(lines.value("SHA-256"),
             QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Sha256).toHex()));
}
