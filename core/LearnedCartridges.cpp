#include "core/LearnedCartridges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {
// Rows beyond this are not read: the file is small by nature.
constexpr int kMaxRows = 100000;
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// A console key: a short word of lower-case letters and digits.
bool isConsoleKey(const QString &field)
{
    if (field.isEmpty() || field.size() > 16)
        return false;
    for (const QChar c : field) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}
}   // namespace

std::optional<LearnedCartridge> parseLearnedRow(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() != 4 || fields[3].isEmpty())
        return std::nullopt;
    LearnedCartridge row;
    if (!isConsoleKey(fields[0]))
        return std::nullopt;
    row.console = fields[0];
    bool keyOk = false, sizeOk = false;
    row.key = fields[1].toUInt(&keyOk, 16);
    row.size = fields[2].toUInt(&sizeOk, 10);
    if (!keyOk || fields[1].size() > 8 || !sizeOk || row.size == 0)
        return std::nullopt;
    row.name = fields[3];
    return row;
}

namespace {

QVector<LearnedCartridge> readRows()
{
    QVector<LearnedCartridge> rows;
    QFile file(learnedCartridgesPath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return rows;
    while (!file.atEnd() && rows.size() < kMaxRows) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (const std::optional<LearnedCartridge> row = parseLearnedRow(line))
            rows.append(*row);
    }
    return rows;
}

// A name from a list goes into one field of one line.
QString oneLine(const QString &name)
{
    QString clean;
    for (const QChar c : name)
        clean += (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) || c == QChar(0x2029)) ? QChar(' ') : c;
    return clean.trimmed();
}
}   // namespace

QString learnedCartridgesPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Harix/harix-dumper/learned-cartridges.txt");
}

std::optional<LearnedCartridge> findLearnedCartridge(const QString &console, quint32 key)
{
    for (const LearnedCartridge &row : readRows()) {
        if (row.console == console && row.key == key)
            return row;
    }
    return std::nullopt;
}

bool rememberLearnedCartridge(const LearnedCartridge &cartridge)
{
    const QString name = oneLine(cartridge.name);
    if (name.isEmpty() || cartridge.size == 0 || !isConsoleKey(cartridge.console))
        return false;
    QVector<LearnedCartridge> rows = readRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const LearnedCartridge &row) {
                                  return row.console == cartridge.console && row.key == cartridge.key;
                              }),
               rows.end());
    LearnedCartridge added = cartridge;
    added.name = name;
    rows.append(added);

    const QString path = learnedCartridgesPath();
    QDir().mkpath(QFileInfo(path).path());
    // Written whole and renamed into place: a crash never leaves half a table.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const LearnedCartridge &row : rows) {
        // One arg() for all: a name holding "%1" stays as it is.
        file.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(row.console, QStringLiteral("%1").arg(row.key, 8, 16, QLatin1Char('0')),
                            QString::number(row.size), row.name)
                       .toUtf8());
    }
    return file.commit();
}
