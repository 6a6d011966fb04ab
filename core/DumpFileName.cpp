#include "core/DumpFileName.h"

#include <QRegularExpression>

namespace {
// Longer names are cut, leaving room for the extension within 255 bytes.
constexpr int kMaxNameBytes = 200;

bool forbidden(QChar c)
{
    return c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
           c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') ||
           c == QLatin1Char('>') || c == QLatin1Char('|') || c.unicode() == 0x7F;
}

// CON, PRN, AUX, NUL, COM1..9 and LPT1..9 name devices on Windows with any
// extension ("CON.Air" is the console too), and Windows ignores blanks
// before the first dot, so the part before it is what counts.
bool reservedOnWindows(const QString &name)
{
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name.section(QLatin1Char('.'), 0, 0)).hasMatch();
}

// Windows drops trailing blanks and dots; a leading dot hides the file. Each
// removal can bare another (".. x" leaves " x"), so until none is left.
QString trimEnds(QString name)
{
    for (;;) {
        const QString before = name;
        name = name.trimmed();
        while (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        if (name == before)
            return name;
    }
}
}   // namespace

QString dumpFileName(const QString &title, const QString &extension)
{
    QString name;
    for (const QChar c : title)
        name += forbidden(c) ? QLatin1Char('_') : c;
    name = trimEnds(name);
    while (name.toUtf8().size() > kMaxNameBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    // The cut may end the name in a blank or a dot.
    name = trimEnds(name);
    if (name.isEmpty())
        name = QStringLiteral("cartridge");
    if (reservedOnWindows(name))
        name.prepend(QLatin1Char('_'));
    return name + QLatin1Char('.') + extension;
}
