// A run's mapper: chosen by hand or by what the cartridge asks for, begun
// once the dumper is taken, and put back to its power-on mapping before the
// dumper is let go, on every path.
#include "core/WorkerThread.h"

#include "core/ConsoleProfile.h"
#include "core/VisibleText.h"

bool WorkerThread::beginMapping()
{
    const ConsoleProfile &console = profile();
    const MapperOption *option = nullptr;
    if (!mapper_choice.isEmpty())
        option = console.mapperOption(mapper_choice);
    else if (!console.mappers.isEmpty())
        option = &console.mappers.first();
    if (!option || !option->make) {
        tellFailure(tr("The %1 has no mapper \"%2\".").arg(console.fullName, visibleText(mapper_choice)));
        return false;
    }
    DeviceCall call(*this);
    mapperFromCartridge_ = false;
    mapping_.reset(option->make(mapperPort_));
    bool begun = mapping_->begin();
    // The plain mapper's start (a Mega Drive's ROM mapped over its save
    // RAM) comes first: what the cartridge asks for is read through it.
    if (begun && mapper_choice.isEmpty() && console.mapperAsked) {
        const MapperOption *asked = console.mapperOption(console.mapperAsked(mapperPort_));
        if (asked && asked != option && asked->make) {
            option = asked;
            mapping_.reset(option->make(mapperPort_));
            begun = mapping_->begin();
            mapperFromCartridge_ = true;
        }
    }
    mapperOption_ = option;
    // A mapper that did not begin is still put back when the dumper is let go.
    if (!begun) {
        tellFailure(tr("The cartridge's mapper (%1) could not be set up: its command could not be sent.").arg(option->name));
    }
    return begun;
}

void WorkerThread::endMapping()
{
    if (!mapping_)
        return;
    bool restored;
    {
        DeviceCall call(*this);
        restored = mapping_.restore();
    }
    if (!restored)
        emit log(tr("The cartridge's mapper (%1) could not be put back to its power-on mapping: a plain read of it "
                    "may show other banks until it is.")
                     .arg(mapperOption_->name));
    mapping_.reset();
}

QString WorkerThread::mapperLine() const
{
    if (!mapper_choice.isEmpty())
        return tr("Mapper: %1 (chosen).").arg(mapperOption_->name);
    if (mapperFromCartridge_)
        return tr("Mapper: %1 (the cartridge asks for it).").arg(mapperOption_->name);
    return tr("Mapper: %1.").arg(mapperOption_->name);
}
