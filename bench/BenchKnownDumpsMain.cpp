// Figure 5: loading a list of known dumps of 10,000 entries, as a user's
// list of a whole console is, through the client's own loader (read,
// checked and indexed by size and CRC-32), against a bare QXmlStreamReader
// pass over the same file that only walks its tokens. The list is synthetic
// (made-up names and hashes), written to a temporary folder. Rounds
// alternate between the two; each figure is the median of its rounds.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "BenchRow.h"
#include "BenchStats.h"
#include "core/KnownDumps.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 21;
constexpr double kGoalSeconds = 1.0;

struct Lcg {
    uint32_t state = 0x2545F491u;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    QByteArray hex(int digits)
    {
        QByteArray text;
        while (text.size() < digits)
            text += QByteArray::number(next(), 16).rightJustified(8, '0');
        return text.left(digits);
    }
};

// A Logiqx XML list: a header, then a game with one rom per entry, with
// size, CRC-32, MD5 and SHA-1 as published lists carry them. The CRC-32 of
// entry `i` is returned in `crcs`, the sizes in `sizes`.
QByteArray syntheticList(std::vector<uint32_t> &sizes, std::vector<uint32_t> &crcs)
{
    static const uint32_t kSizes[] = {131072, 262144, 524288, 1048576, 2097152, 4194304};
    Lcg random;
    QByteArray xml = "<?xml version=\"1.0\"?>\n"
                     "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
                     "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
                     "<datafile>\n\t<header>\n\t\t<name>Synthetic Console</name>\n"
                     "\t\t<description>Synthetic Console (10000 entries)</description>\n"
                     "\t\t<version>20240101-000000</version>\n\t</header>\n";
    for (int i = 0; i < kEntries; ++i) {
        const uint32_t size = kSizes[random.next() % 6];
        const uint32_t crc = random.next();
        sizes.push_back(size);
        crcs.push_back(crc);
        const QByteArray name = "Synthetic Game " + QByteArray::number(i) + " (World) (Rev " +
                                QByteArray::number(i % 3) + ")";
        xml += "\t<game name=\"" + name + "\">\n\t\t<description>" + name + "</description>\n"
               "\t\t<rom name=\"" + name + ".bin\" size=\"" + QByteArray::number(size) + "\" crc=\"" +
               QByteArray::number(crc, 16).rightJustified(8, '0') + "\" md5=\"" + random.hex(32) + "\" sha1=\"" +
               random.hex(40) + "\"/>\n\t</game>\n";
    }
    xml += "</datafile>\n";
    return xml;
}

double secondsToLoad(const QString &path, const std::vector<uint32_t> &sizes, const std::vector<uint32_t> &crcs)
{
    const double start = monotonicSeconds();
    KnownDumpList list;
    QString error;
    const bool loaded = list.load(path, &error);
    const double took = monotonicSeconds() - start;
    // All entries there, and a sample of them found again by what they hash to.
    bool complete = loaded && list.size() == kEntries;
    for (size_t i = 0; complete && i < sizes.size(); i += 97)
        complete = !list.find(sizes[i], crcs[i]).isEmpty();
    if (!complete) {
        std::fprintf(stderr, "harix-bench-known-dumps: the list did not load whole: %s\n", qPrintable(error));
        std::exit(1);
    }
    return took;
}

// The floor: open the file and walk every token, keeping nothing.
double secondsToWalk(const QString &path)
{
    const double start = monotonicSeconds();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "harix-bench-known-dumps: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    QXmlStreamReader xml(&file);
    int roms = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rom"))
            ++roms;
    }
    const double took = monotonicSeconds() - start;
    if (xml.hasError() || roms != kEntries) {
        std::fprintf(stderr, "harix-bench-known-dumps: the bare walk found %d roms\n", roms);
        std::exit(1);
    }
    return took;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    std::vector<uint32_t> sizes, crcs;
    const QByteArray xml = syntheticList(sizes, crcs);
    const QString path = dir.filePath(QStringLiteral("synthetic.dat"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size()) {
        std::fprintf(stderr, "harix-bench-known-dumps: cannot write the list in a temporary folder\n");
        return 1;
    }
    file.close();

    std::vector<double> load, walk;
    secondsToLoad(path, sizes, crcs);   // warm-up: the file in the page cache
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            load.push_back(secondsToLoad(path, sizes, crcs));
            walk.push_back(secondsToWalk(path));
        } else {
            walk.push_back(secondsToWalk(path));
            load.push_back(secondsToLoad(path, sizes, crcs));
        }
    }
    const double client = median(load);
    const double floor = median(walk);
    std::printf("# %d entries, %lld bytes; load: median %.1f ms, best %.1f ms, worst %.1f ms; bare walk: median %.1f ms\n",
                kEntries, static_cast<long long>(xml.size()), client * 1e3, smallest(load) * 1e3,
                largest(load) * 1e3, floor * 1e3);
    printRow({"5. Load a list of 10,000 known dumps", formatNumber(client * 1e3, 1) + " ms",
              formatNumber(floor * 1e3, 1) + " ms (token walk)", formatNumber(client / floor, 2), "< 1 s",
              verdict(client < kGoalSeconds)});
    return 0;
}
