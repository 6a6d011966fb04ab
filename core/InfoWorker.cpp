#include "core/InfoWorker.h"

#include "core/OptionTables.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"

void InfoWorker::run()
{
    const Dumper dumper = takeDumper();
    if (dumper == Dumper::InUse) {
        emit log(tr("The dumper is in use by another program."));
        setOutcome(Outcome::DumperInUse);
        return;
    }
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
    identify(found);
    releaseDumper();
}

void InfoWorker::logNotIdentified()
{
    emit log(tr("Can not auto detect cartridge information"));
    emit log(tr("Please set ROM SIZE by yourself to dump the ROM"));
    emit log(QStringLiteral("\r\n"));
}

void InfoWorker::reportHeader(const HeaderSummary &header, HeaderSearch searched)
{
    for (const QString &line : headerLines(console(), header, searched))
        emit log(line);
    if (!header.found)
        return;
    // Info reads too little of the ROM to check the checksum: not known yet.
    QVariantMap facts = headerFacts(header);
    facts.insert(QStringLiteral("checksum_ok"), QVariant());
    emit this->header(facts);
}

void InfoWorker::offerSizeFromCartridge(uint32_t romSize)
{
    // A size found by a run that was cancelled halfway is no finding.
    if (cancelRequested())
        return;
    const OptionRow *sizes = romSizeOptions(console());
    int32_t listed = romSize > uint32_t(largestOption(sizes)) ? largestOption(sizes)
                                                              : smallestOptionAtLeast(sizes, int32_t(romSize));
    if (listed <= 0)
        return;
    emit log(tr("ROM SIZE set to %1 Kbytes from the cartridge.").arg(listed / 1024));
    emit size_found(listed);
}

std::optional<LearnedCartridge> InfoWorker::learned(uint32_t key) const
{
    return findLearnedCartridge(console(), key);
}
