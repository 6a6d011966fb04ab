/*
 * Turns attribute text into numbers or bytes, digit by digit through one shared hexDigit. Empty
 * text, a stray character or a value out of range gives nullopt rather than a partial value, so
 * the caller can refuse the entry and quote the text in its message.
 */
#include "core/KnownDumpFields.h"

namespace {
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
}   // namespace

std::optional<quint32> parseByteCount(const QStringRef &text, quint32 largest, bool hexAllowed)
{
    // "0x10" gives 16 when hexadecimal is allowed. A bare "0x" is too short to count as a prefix,
    // so it is read as decimal and refused at the "x".
    const bool hex = hexAllowed && text.size() > 2 && text.at(0) == QLatin1Char('0') &&
                     (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
    const QStringRef digits = hex ? text.mid(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    const quint32 base = hex ? 16 : 10;
    quint32 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0 || quint32(digit) >= base)
            return std::nullopt;
        value = value * base + quint32(digit);
        // With a largest of 67108864, one more hexadecimal digit gives at most 1073741839, which
        // fits 32 bits.
        if (value > largest)   // checked every digit, so it never overflows
            return std::nullopt;
    }
    return value;
}

std::optional<quint32> parseCrc32Text(const QStringRef &text)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Eight digits of four bits fill the value exactly; a shorter text such as "1F" reads as
        // 0000001F.
        value = (value << 4) | quint32(digit);
    }
    return value;
}

std::optional<QByteArray> parseSha1Text(const QStringRef &text)
{
    // The exact length keeps both reads of each pair below in range.
    if (text.size() != 40)
        return std::nullopt;
    QByteArray bytes(20, '\0');
    for (int i = 0; i < 20; ++i) {
        const int high = hexDigit(text.at(2 * i));
        const int low = hexDigit(text.at(2 * i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

QString quotedValue(const QStringRef &value)
{
    const int shown = 40;
    QString text = QLatin1Char('"') + value.left(shown).toString() + QLatin1Char('"');
    if (value.size() > shown)
        text += QStringLiteral("...");
    return text;
}
