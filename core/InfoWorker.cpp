#include "core/InfoWorker.h"

#include <algorithm>

#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/KnownBySerial.h"
#include "core/VisibleText.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

void InfoWorker::work()
{
    const Dumper dumper = takeDumper();
    if (reportDumperUnusable(dumper))
        return;
    const bool found = dumper == Dumper::Found;
    // A run given up while discovery was stuck sends and reads nothing more.
    if (cancelRequested()) {
        releaseDumper();
        setOutcome(Outcome::Cancelled);
        return;
    }
    setOutcome(found ? Outcome::Done : Outcome::NoDumper);
    if (found) {
        emit log(tr("--Device information--"));
        emit log(tr("Driver label: ") + visibleText(QString::fromUtf8(CurrentDevice.volumeLabel)));
        emit log(tr("Device firmware: ") + visibleText(QString::fromUtf8(CurrentDevice.identity)));
        emit log(QStringLiteral("\r\n"));
    } else {
        emit log(tr("Can not open dump device."));
    }
    // The mapper Info reads through is the one a dump would take.
    if (found && !beginMapping()) {
        setOutcome(Outcome::Failed);
        releaseDumper();
        return;
    }
    if (identify(found) && found)
        emit log(mapperLine());
    releaseDumper();
}

void InfoWorker::readStart(uint8_t *into, uint32_t length)
{
    mapper().readStart(into, length);
}

size_t InfoWorker::startBufferSize() const
{
    return profile().identifyLength;
}

bool InfoWorker::identify(bool found)
{
    const ConsoleProfile &console = profile();
    const uint32_t length = console.identifyLength;
    AlignedBuffer start(std::max(startBufferSize(), size_t(length)));
    // Without the dumper nothing is read: the buffer stays zero.
    if (found && start.valid()) {
        DeviceCall call(*this);
        readStart(start.data(), length);
    }
    const uint32_t key = start.valid() ? calcCrc32(start.data(), length) : 0;
    // A window that reads blank holds no cartridge: nothing to identify,
    // no size to offer.
    if (found && start.valid() && isBlankImage(start.data(), length)) {
        emit log(tr("No cartridge found: the cartridge window reads blank."));
        return false;
    }

    // The built-in table wins; else a cartridge an earlier verified dump
    // taught (a learned size above the console's largest is no row). A
    // table row without a size is no hit: it could preselect nothing.
    std::optional<TableHit> hit = console.findInTable(key);
    if (hit && hit->size == 0)
        hit.reset();
    const std::optional<LearnedCartridge> taught = hit ? std::nullopt : findLearnedCartridge(console.key, key, uint32_t(console.largestRomSize()));
    if (hit) {
        for (const QString &line : hit->lines)
            emit log(line);
        emit identified(hit->title, static_cast<int>(hit->size), QStringLiteral("database"), hit->details);
    } else if (taught) {
        for (const QString &line : console.learnedLines(visibleText(taught->name), taught->size))
            emit log(line);
        emit identified(taught->name, static_cast<int>(taught->size), QStringLiteral("learned"), QVariantMap());
    } else if (!found || !start.valid()) {
        logNotIdentified();
        return true;
    } else {
        identifyOnMiss(start.data());
        return true;
    }
    if (!found || !start.valid())
        return true;

    // A hit reads nothing more: the header only where the first bytes hold it.
    const HeaderSummary header = console.readHeader(start.data(), length);
    reportHeader(header, identificationSearch());
    if (hit && header.romSize && header.romSize != hit->size)
        emit log(tr("The header states %1KB; the game table %2KB.").arg(header.romSize / 1024).arg(hit->size / 1024));
    return true;
}

void InfoWorker::identifyOnMiss(uint8_t *start)
{
    // The header and the size the cartridge shows first: the built-in
    // list's entries of the header's serial must agree with that size.
    HeaderSearch searched = HeaderSearch::Everywhere;
    const HeaderSummary header = headerOnMiss(start, searched);
    const CartridgeSize size = sizeOnMiss(start, header);
    const SerialIdentification known =
        cancelRequested() ? SerialIdentification() : identifyBySerial(profile(), header, size.bytes);
    for (const QString &line : known.lines)
        emit log(line);
    if (!known.taken)
        logNotIdentified();
    if (known.hardware.known())
        emit hardware_found(known.hardware);
    if (known.agreed)
        emit identified(known.title, known.size, QStringLiteral("built-in list"), known.details);
    reportHeader(header, searched);
    if (!known.agreed && size.bytes)
        offerSizeFromCartridge(size);
}

void InfoWorker::logNotIdentified()
{
    emit log(tr("Can not auto detect cartridge information"));
    emit log(tr("Please set ROM SIZE by yourself to dump the ROM"));
    emit log(QStringLiteral("\r\n"));
}

void InfoWorker::reportHeader(const HeaderSummary &header, HeaderSearch searched)
{
    for (const QString &line : headerLines(profile().headerNameLines(header), header, searched))
        emit log(line);
    if (!header.found)
        return;
    // Info reads too little of the ROM to check the checksum: not known yet.
    QVariantMap facts = headerFacts(header);
    facts.insert(QStringLiteral("checksum_ok"), QVariant());
    emit this->header(facts);
}

void InfoWorker::offerSizeFromCartridge(const CartridgeSize &size)
{
    // A size found by a run that was cancelled halfway is no finding.
    if (cancelRequested())
        return;
    const OptionRow *sizes = profile().romSizes;
    int32_t listed = size.bytes > uint32_t(largestOption(sizes)) ? largestOption(sizes)
                                                                 : smallestOptionAtLeast(sizes, int32_t(size.bytes));
    if (listed <= 0)
        return;
    if (size.pastHeaderEnd)
        emit log(tr("The cartridge holds data past its header's ROM end: ROM SIZE set to %1 Kbytes from the cartridge.")
                     .arg(listed / 1024));
    else
        emit log(tr("ROM SIZE set to %1 Kbytes from the cartridge.").arg(listed / 1024));
    emit size_found(listed);
}
