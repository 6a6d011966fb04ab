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

// Every character Windows or Linux forbid in a name replaced, the ends
// trimmed, cut to the length limit; "cartridge" when nothing is left.
QString cleanName(const QString &text)
{
    QString name;
    for (const QChar c : text)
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
    return name;
}

const QString kTitle = QStringLiteral("title");
const QString kConsole = QStringLiteral("console");
const QString kCrc = QStringLiteral("crc32");
const QString kDate = QStringLiteral("date");

// Calls `text` for each stretch of plain text and `field` for each {name};
// false, with the reason, at the first brace that is not closed or a name
// that is no field.
template <class Text, class Field>
bool walkTemplate(const QString &nameTemplate, QString *error, Text text, Field field)
{
    int at = 0;
    while (at < nameTemplate.size()) {
        const int open = nameTemplate.indexOf(QLatin1Char('{'), at);
        const int stray = nameTemplate.indexOf(QLatin1Char('}'), at);
        if (stray >= 0 && (open < 0 || stray < open)) {
            if (error)
                *error = QStringLiteral("a } that closes no field");
            return false;
        }
        if (open < 0) {
            text(nameTemplate.mid(at));
            return true;
        }
        text(nameTemplate.mid(at, open - at));
        const int close = nameTemplate.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            if (error)
                *error = QStringLiteral("a { that is not closed");
            return false;
        }
        const QString name = nameTemplate.mid(open + 1, close - open - 1);
        if (name != kTitle && name != kConsole && name != kCrc && name != kDate) {
            if (error)
                *error = QStringLiteral("no field {%1}: {title}, {console}, {crc32} or {date}").arg(name);
            return false;
        }
        field(name);
        at = close + 1;
    }
    return true;
}
}   // namespace

QString defaultNameTemplate()
{
    return QStringLiteral("{title}");
}

bool checkNameTemplate(const QString &nameTemplate, QString *error)
{
    if (nameTemplate.contains(QLatin1Char('/')) || nameTemplate.contains(QLatin1Char('\\'))) {
        if (error)
            *error = QStringLiteral("a name, not a folder (no / or \\)");
        return false;
    }
    return walkTemplate(nameTemplate, error, [](const QString &) {}, [](const QString &) {});
}

bool nameTemplateNeedsCrc(const QString &nameTemplate)
{
    bool needs = false;
    walkTemplate(nameTemplate, nullptr, [](const QString &) {}, [&needs](const QString &name) { needs = needs || name == kCrc; });
    return needs;
}

QString dumpFileName(const QString &nameTemplate, const DumpNameFields &fields, const QString &extension)
{
    QString name;
    const bool valid = walkTemplate(nameTemplate, nullptr, [&name](const QString &text) { name += text; },
                                    [&name, &fields](const QString &field) {
                                        if (field == kTitle)
                                            name += fields.title.isEmpty() ? QStringLiteral("cartridge") : fields.title;
                                        else if (field == kConsole)
                                            name += fields.console;
                                        else if (field == kDate)
                                            name += fields.date.toString(Qt::ISODate);
                                        else if (fields.crcKnown)
                                            name += QStringLiteral("%1").arg(fields.crc32, 8, 16, QLatin1Char('0'));
                                        else
                                            name += QLatin1Char('{') + kCrc + QLatin1Char('}');
                                    });
    // An unchecked template that does not hold is no name: the default's.
    if (!valid)
        return dumpFileName(defaultNameTemplate(), fields, extension);
    return cleanName(name) + QLatin1Char('.') + extension;
}

QString dumpFileName(const QString &title, const QString &extension)
{
    DumpNameFields fields;
    fields.title = title;
    return dumpFileName(defaultNameTemplate(), fields, extension);
}
