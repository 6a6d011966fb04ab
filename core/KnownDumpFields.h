// The attribute values that lists of known dumps carry, read strictly: a
// ROM's size, CRC-32 and SHA-1, and how a message quotes a value.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>

#include <optional>

// A number of bytes up to `largest`: decimal digits, or "0x" and hexadecimal
// digits (software lists write their areas' sizes either way).
std::optional<quint32> parseByteCount(const QStringRef &text, quint32 largest, bool hexAllowed = false);
// One to eight hexadecimal digits, either case.
std::optional<quint32> parseCrc32Text(const QStringRef &text);
// Exactly forty hexadecimal digits, either case, as 20 bytes.
std::optional<QByteArray> parseSha1Text(const QStringRef &text);
// An attribute's value for a message: quoted, and cut short when long.
QString quotedValue(const QStringRef &value);
