// The learned-cartridges file, which anything may have written. Its rows
// read as rows or not at all; a learn into it changes only the rows of the
// learned console and key (the first becomes the new row, the rest go) and
// keeps every other line byte for byte, in its order; the learned row reads
// back; a lookup bounded by a size finds no row above it.
// The input's first byte picks the console, its next four the key, its next
// four the size; the rest is the file (and its first 40 bytes the name).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

#include "FuzzChecks.h"
#include "core/LearnedCartridges.h"

namespace {

quint32 word(const uint8_t *data)
{
    quint32 value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The text's lines without their line breaks; a last line without one is
// a line too.
QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> split = text.split('\n');
    if (text.endsWith('\n') || text.isEmpty())
        split.removeLast();
    return split;
}

std::optional<LearnedCartridge> parseLine(const QByteArray &line)
{
    return parseLearnedRow(QString::fromUtf8(line).trimmed());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const std::optional<LearnedCartridge> row = parseLearnedRow(line.trimmed());
        if (row)
            require(!row->name.isEmpty() && row->size != 0 && !row->console.isEmpty() &&
                    !row->console.contains(QLatin1Char('\t')));
    }

    if (size < 9)
        return 0;
    static const char *const consoles[] = {"md", "sms", "gb", "", "M D"};
    LearnedCartridge cartridge;
    cartridge.console = QString::fromLatin1(consoles[data[0] % 5]);
    cartridge.key = word(data + 1) % 64;   // few keys, so that the file's rows meet them
    cartridge.size = word(data + 5) % (1u << 24);
    const QByteArray file(reinterpret_cast<const char *>(data + 9), int(size - 9));
    cartridge.name = QString::fromLatin1(file.left(40));

    const std::optional<QByteArray> updated = withLearnedRow(file, cartridge);
    // Latin-1 holds no line or paragraph separator: what is left of the
    // name once its control characters are spaces and its ends trimmed.
    QString name;
    for (const QChar c : cartridge.name)
        name += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar(' ') : c;
    name = name.trimmed();
    const bool canBeRow = !name.isEmpty() && cartridge.size != 0 && data[0] % 5 < 3;
    require(updated.has_value() == canBeRow);
    if (!updated)
        return 0;
    require(updated->endsWith('\n'));

    // The learned row reads back, and it is the only row of its console and
    // key: bounded below its size, none is found.
    const std::optional<LearnedCartridge> learned = findLearnedRow(*updated, cartridge.console, cartridge.key);
    require(learned && learned->name == name && learned->size == cartridge.size);
    if (cartridge.size > 1)
        require(!findLearnedRow(*updated, cartridge.console, cartridge.key, cartridge.size - 1));

    // Line by line: every line of the file that is not a row of that console
    // and key, in order; one new row where the first such row was, or at the end.
    const QList<QByteArray> before = lines(file);
    const QList<QByteArray> after = lines(*updated);
    int at = 0;
    bool placed = false;
    for (const QByteArray &line : before) {
        const std::optional<LearnedCartridge> row = parseLine(line);
        if (row && row->console == cartridge.console && row->key == cartridge.key) {
            if (!placed) {
                const std::optional<LearnedCartridge> added = at < after.size() ? parseLine(after[at]) : std::nullopt;
                require(added && added->console == cartridge.console && added->key == cartridge.key);
                ++at;
            }
            placed = true;
            continue;
        }
        require(at < after.size() && after[at] == line);
        ++at;
    }
    if (!placed)
        ++at;
    require(at == after.size());

    // A lookup bounded by a size never finds a row above it.
    const quint32 bound = word(data + 5) % 4096;
    if (const std::optional<LearnedCartridge> row = findLearnedRow(file, QStringLiteral("md"), word(data + 1) % 64, bound))
        require(bound == 0 || row->size <= bound);
    return 0;
}
