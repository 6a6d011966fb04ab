// harix-known-list: turns a software list (MAME's hash file, CC0) into the
// data file that the build makes into a console's built-in list of known
// dumps. Used by scripts/refresh-known-list.sh; reads the list with the same
// loader as --dat, so the entries kept are those a user's list would give.
//
//   harix-known-list LIST.xml VERSION OUT.tsv
//
// Writes one line per entry kept, sorted by size and CRC-32, and prints what
// was kept and left out.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#include "core/KnownDumps.h"
#include "core/SoftwareList.h"

namespace {
// A field of the data file: one line, no tabs.
QString field(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return text.simplified();
}
}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: harix-known-list LIST.xml VERSION OUT.tsv\n");
        return 2;
    }
    KnownDumpList list;
    QString error;
    if (!list.load(args[1], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QFile out(args[3]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), qPrintable(out.errorString()));
        return 1;
    }
    QTextStream stream(&out);
    stream.setCodec("UTF-8");
    stream << "#version\t" << field(args[2]) << '\n';
    stream << "#size\tcrc32\tbad\tsave_size\tsha1\tserial_keys\tdescription\tyear\tpublisher\tserial\tslot\tmapper"
              "\tsave_type\n";
    for (const KnownDump &dump : list.entries()) {
        stream << dump.size << '\t' << QStringLiteral("%1").arg(dump.crc32, 8, 16, QLatin1Char('0')) << '\t'
               << (dump.bad ? 1 : 0) << '\t' << dump.hardware.saveSize << '\t' << dump.sha1.toHex() << '\t'
               << serialKeys(dump.serial).join(QLatin1Char(' ')) << '\t' << field(dump.name) << '\t'
               << field(dump.year) << '\t' << field(dump.publisher) << '\t' << field(dump.serial) << '\t'
               << field(dump.hardware.slot) << '\t' << field(dump.hardware.mapper) << '\t'
               << saveTypeName(dump.hardware.saveType) << '\n';
    }
    stream.flush();
    if (out.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), qPrintable(out.errorString()));
        return 1;
    }
    const SoftwareListCounts &counts = list.softwareListCounts();
    std::printf("%s: %d entries, %d kept, %d of several chips, %d of one chip loaded otherwise, %d without a dump\n",
                qPrintable(list.name()), counts.entries, counts.kept, counts.severalChips, counts.loadedOtherwise,
                counts.noDump);
    return 0;
}
