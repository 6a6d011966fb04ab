// harix-emu: the emulated Harix dumper, mounted as a folder with FUSE.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "emulator/CommandRecord.h"
#include "emulator/DumperModel.h"
#include "emulator/EmuOptions.h"
#include "emulator/FuseFrontEnd.h"

int main(int argc, char **argv)
{
    EmuCommandLine commandLine;
    std::string error;
    if (!parseEmuCommandLine(argc, argv, commandLine, error)) {
        std::fprintf(stderr, "harix-emu: %s\n\n%s", error.c_str(), emuUsage());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(emuUsage(), stdout);
        return 0;
    }
    if (!loadImageFile(commandLine.imagePath, commandLine.config.image, error)) {
        std::fprintf(stderr, "harix-emu: %s\n", error.c_str());
        return 1;
    }

    emu::DumperModel model(std::move(commandLine.config));
    std::unique_ptr<emu::CommandRecordFile> record;
    if (!commandLine.recordPath.empty()) {
        record = std::make_unique<emu::CommandRecordFile>(commandLine.recordPath);
        if (!record->isOpen()) {
            std::fprintf(stderr, "harix-emu: cannot write the command record %s\n",
                         commandLine.recordPath.c_str());
            return 1;
        }
        model.setSectorObserver([&record](emu::SectorStatus status, const uint8_t *sector) {
            record->append(status, sector);
        });
    }

    // A shell starts background jobs with SIGINT ignored, and FUSE only
    // takes over signals left at their default: restore it, so that both
    // SIGINT and SIGTERM end the program with a clean unmount.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    FuseMountOptions mount{argv[0], commandLine.mountPoint, commandLine.label};
    return runFuseFrontEnd(model, mount);
}
