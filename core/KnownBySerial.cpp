/*
 * Matches a header's serial keys against the console's built-in list and decides which entries to
 * take. The entries found are narrowed by the header's version, then by size against what the
 * cartridge shows; those left give the title, size and hardware, while the log lines are gathered
 * along the way. Sizes are compared after rounding to the console's listed ROM sizes, so two byte
 * counts that would be dumped alike count as equal. Without a list, a header or an entry, the
 * result stays empty.
 */
#include "core/KnownBySerial.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

#include "core/BuiltInKnownDumps.h"
#include "core/CartridgeHeader.h"
#include "core/ConsoleProfile.h"
#include "core/KnownDumps.h"
#include "core/SoftwareList.h"
#include "core/VisibleText.h"

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("KnownBySerial", text);
}

// The size the panel would dump `bytes` at: the smallest the console lists
// that holds them (its largest above that).
int listedSize(const ConsoleProfile &console, uint32_t bytes)
{
    const int32_t largest = console.largestRomSize();
    // The largest size is tested first, so the cast to int32_t never sees a value above it.
    return bytes > uint32_t(largest) ? largest : smallestOptionAtLeast(console.romSizes, int32_t(bytes));
}

// The version a description names ("(Europe, v1)"); 0 when it names none,
// as the first release carries version 0 in its header.
int describedVersion(const QString &description)
{
    static const QRegularExpression version(QStringLiteral("[(,] *v([0-9]+) *[,)]"));
    const QRegularExpressionMatch match = version.match(description);
    // A dotted version such as "(v1.1)" does not match the pattern and counts as 0.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString kilobytes(uint32_t bytes)
{
    return QString::number(bytes / 1024) + tr(" KB");
}
}   // namespace

SerialIdentification identifyBySerial(const ConsoleProfile &console, const HeaderSummary &header, uint32_t shownSize)
{
    SerialIdentification result;
    if (!console.knownDumps || !header.found)
        return result;
    std::vector<KnownDump> found = console.knownDumps->findBySerial(serialKeys(header.productCode));
    if (found.empty())
        return result;
    // A header that gives its version prefers the entries of that version.
    if (header.version >= 0) {
        std::vector<KnownDump> sameVersion;
        for (const KnownDump &dump : found) {
            if (describedVersion(dump.name) == header.version)
                sameVersion.push_back(dump);
        }
        // When no entry has the header's version, all stay: a version 2 header still gets entries
        // that name only v1.
        if (!sameVersion.empty())
            found = sameVersion;
    }

    std::vector<KnownDump> taken;
    QStringList refused;
    for (const KnownDump &dump : found) {
        // With listed sizes of 512 KB and 1024 KB, an entry of 600 KB and a shown size of 1024 KB
        // both round to 1024 KB, so the entry is taken.
        if (shownSize == 0 || listedSize(console, dump.size) == listedSize(console, shownSize))
            taken.push_back(dump);
        else
            refused << tr("%1 (%2)").arg(visibleText(dump.name), kilobytes(dump.size));
    }
    const QString list = console.knownDumps->name();
    if (!refused.isEmpty())
        result.lines << tr("The built-in list [%1] names %2 for this cartridge's serial, but the cartridge shows %3: "
                           "not taken.")
                            .arg(list, refused.join(QStringLiteral(", ")), kilobytes(shownSize));
    // Refusals alone still return their line, with taken left false.
    if (taken.empty())
        return result;

    result.taken = true;
    result.agreed = true;
    result.hardware = taken.front().hardware;
    for (const KnownDump &dump : taken) {
        // This can turn false only when shownSize is 0; otherwise each entry taken already has the
        // listed size of shownSize.
        result.agreed = result.agreed && listedSize(console, dump.size) == listedSize(console, taken.front().size);
        // Once reset, the hardware stays empty: a later entry either equals the empty value or
        // resets it again.
        if (dump.hardware != result.hardware)
            result.hardware = CartridgeHardware();
    }
    const KnownDump &first = taken.front();
    result.lines << tr("--Known cartridge [%1]--").arg(list);
    if (taken.size() == 1) {
        result.lines << tr("Title: ") + visibleText(first.name) << tr("Year: ") + visibleText(first.year)
                     << tr("Publisher: ") + visibleText(first.publisher);
    } else {
        for (const KnownDump &dump : taken)
            result.lines << tr("Title: %1 (%2, %3, %4)")
                                .arg(visibleText(dump.name), visibleText(dump.year), visibleText(dump.publisher),
                                     kilobytes(dump.size));
    }
    if (result.agreed) {
        // Title and details keep the list's own text; only the log lines go through visibleText.
        result.title = first.name;
        result.size = listedSize(console, first.size);
        result.details = {{QStringLiteral("year"), first.year}, {QStringLiteral("publisher"), first.publisher}};
        result.lines << tr("Size: ") + kilobytes(first.size);
    } else {
        result.lines << tr("The entries disagree on the size: the cartridge's own is taken.");
    }
    result.lines << hardwareLines(result.hardware);
    return result;
}
