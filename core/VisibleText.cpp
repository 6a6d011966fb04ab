/*
 * Makes outside text fit for a single log line by copying it one UTF-16 unit at a time and
 * replacing the units that needsEscape picks out. Surrogates fall outside those ranges, so
 * characters beyond the basic plane pass through whole.
 */
#include "core/VisibleText.h"

#include <QDir>

namespace {
// Bidirectional controls turn the text around them: a name with a
// right-to-left override shows its end first ("dmp.exe" as "exe.pmd").
bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isBidiControl(c);
}

QString hex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}
}   // namespace

QString visibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!needsEscape(c)) {
            shown += ch;
            continue;
        }
        switch (c) {
        case u'\n': shown += QLatin1String("\\n"); break;
        case u'\r': shown += QLatin1String("\\r"); break;
        case u'\t': shown += QLatin1String("\\t"); break;
        default:
            shown += c < 0x100 ? QLatin1String("\\x") + hex(c, 2) : QLatin1String("\\u") + hex(c, 4);
        }
    }
    return shown;
}

QString visiblePath(const QString &path)
{
    // Backslashes are not escaped, so converted Windows separators stay single.
    return visibleText(QDir::toNativeSeparators(path));
}
