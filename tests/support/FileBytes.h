// Reading and writing whole files in tests, and the CRC-32 that a saved
// file should get, computed by zlib rather than by the client.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline uLong zlibCrc(const QByteArray &bytes)
{
    return crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size()));
}

// Eight lower-case hexadecimal digits, as --json gives it.
inline QString crcHex(const QByteArray &bytes)
{
    return QStringLiteral("%1").arg(static_cast<qulonglong>(zlibCrc(bytes)), 8, 16, QLatin1Char('0'));
}

// The log line a saved file gets.
inline QString crcLine(const QByteArray &bytes)
{
    return QStringLiteral("File CRC: 0x") + QString::number(static_cast<qulonglong>(zlibCrc(bytes)), 16);
}
