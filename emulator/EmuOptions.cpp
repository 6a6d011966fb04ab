#include "emulator/EmuOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <memory>

namespace {

// Largest image taken: bigger than any cartridge either console had.
constexpr long kMaxImageSize = 64L << 20;
// Largest save RAM taken: far more than any cartridge carried (32 KiB on a
// Master System, 64 KiB on a Mega Drive).
constexpr int64_t kMaxSaveRam = 1 << 20;

enum OptionId {
    kConsole = 1000,
    kImage,
    kIdentity,
    kLabel,
    kFailFrom,
    kFailAfter,
    kRate,
    kDropCommands,
    kFlipOnRead,
    kFailCommandWrites,
    kOpenBusPastImage,
    kRecord,
    kSram,
    kSramFile,
    kHelp,
};

const option kOptions[] = {
    {"console", required_argument, nullptr, kConsole},
    {"image", required_argument, nullptr, kImage},
    {"identity", required_argument, nullptr, kIdentity},
    {"label", required_argument, nullptr, kLabel},
    {"fail-from", required_argument, nullptr, kFailFrom},
    {"fail-after", required_argument, nullptr, kFailAfter},
    {"rate", required_argument, nullptr, kRate},
    {"drop-commands", required_argument, nullptr, kDropCommands},
    {"flip-on-read", required_argument, nullptr, kFlipOnRead},
    {"fail-command-writes", no_argument, nullptr, kFailCommandWrites},
    {"open-bus-past-image", no_argument, nullptr, kOpenBusPastImage},
    {"record", required_argument, nullptr, kRecord},
    {"sram", required_argument, nullptr, kSram},
    {"sram-file", required_argument, nullptr, kSramFile},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// A non-negative number, decimal or 0x-prefixed hexadecimal, nothing after it.
bool parseCount(const char *text, int64_t &value)
{
    errno = 0;
    char *end = nullptr;
    const long long parsed = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0)
        return false;
    value = parsed;
    return true;
}

}  // namespace

const char *emuUsage()
{
    return "Usage: harix-emu [options] MOUNTPOINT\n"
           "Mounts an emulated Harix dumper (H-DRIVER.DMP, DUMP.ROM, CMD.CMD) at MOUNTPOINT\n"
           "and serves it until interrupted (Ctrl+C or SIGTERM), then unmounts.\n"
           "\n"
           "  --console md|sms        cartridge console (default md)\n"
           "  --image FILE            cartridge image (required)\n"
           "  --identity TEXT         identity block, up to 16 bytes (default HARIX-EMU-1.00)\n"
           "  --label TEXT            volume label (default HARIX)\n"
           "  --fail-from OFFSET      DUMP.ROM reads touching OFFSET or beyond fail\n"
           "  --fail-after N          DUMP.ROM reads fail once N reads have succeeded\n"
           "  --rate BYTES_PER_SEC    pace DUMP.ROM reads (about 1000000 is full-speed USB)\n"
           "  --drop-commands N       lose the first N sound command sectors\n"
           "  --flip-on-read N        the Nth DUMP.ROM read comes back with one byte flipped\n"
           "  --fail-command-writes   writes of CMD.CMD fail with an I/O error\n"
           "  --open-bus-past-image   no mirror: past the image (and in Master System banks\n"
           "                          past it) the cartridge reads as 0xFF\n"
           "  --record FILE           write one line per command sector received and per\n"
           "                          DUMP.ROM read\n"
           "  --sram BYTES            the cartridge has BYTES of save RAM (up to 1048576):\n"
           "                          Master System, mapped into 0x8000-0xBFFF by bit 3 of\n"
           "                          0xFFFC (bit 2: which 16 KiB); Mega Drive, where the\n"
           "                          header's \"RA\" field puts it (without one, the odd\n"
           "                          bytes from 0x200001), above 2 MiB of ROM only while\n"
           "                          bit 0 of 0xA130F1 is set\n"
           "  --sram-file FILE        the save RAM's contents: read at start (past the end\n"
           "                          of a shorter file, 0xFF; a missing one is created) and\n"
           "                          written through at every change (default: in memory)\n"
           "  --help                  show this text\n";
}

bool parseEmuCommandLine(int argc, char **argv, EmuCommandLine &commandLine, std::string &error)
{
    optind = 1;
    opterr = 0;
    int id;
    int index = -1;
    while ((id = getopt_long(argc, argv, ":", kOptions, &index)) != -1) {
        const std::string argument = optarg ? optarg : "";
        bool numberOk = true;
        switch (id) {
        case kConsole:
            if (argument == "md")
                commandLine.config.console = emu::Console::MegaDrive;
            else if (argument == "sms")
                commandLine.config.console = emu::Console::MasterSystem;
            else {
                error = "--console takes md or sms, not \"" + argument + "\"";
                return false;
            }
            break;
        case kImage: commandLine.imagePath = argument; break;
        case kIdentity: commandLine.config.identity = argument; break;
        case kLabel: commandLine.label = argument; break;
        case kFailFrom: numberOk = parseCount(optarg, commandLine.config.failReadsFromOffset); break;
        case kFailAfter: numberOk = parseCount(optarg, commandLine.config.failAfterReads); break;
        case kRate: numberOk = parseCount(optarg, commandLine.config.bytesPerSecond); break;
        case kDropCommands: numberOk = parseCount(optarg, commandLine.config.dropCommands); break;
        case kFlipOnRead: numberOk = parseCount(optarg, commandLine.config.flipOnRead); break;
        case kFailCommandWrites: commandLine.config.failCommandWrites = true; break;
        case kOpenBusPastImage: commandLine.config.openBusPastImage = true; break;
        case kRecord: commandLine.recordPath = argument; break;
        case kSram:
            numberOk = parseCount(optarg, commandLine.config.sramBytes);
            if (numberOk && commandLine.config.sramBytes > kMaxSaveRam) {
                error = "--sram takes at most " + std::to_string(kMaxSaveRam) + " bytes, not " + argument;
                return false;
            }
            break;
        case kSramFile: commandLine.config.sramPath = argument; break;
        case kHelp: commandLine.help = true; return true;
        case ':':
            error = std::string("option ") + argv[optind - 1] + " needs a value";
            return false;
        default:
            error = std::string("unknown option ") + argv[optind - 1];
            return false;
        }
        if (!numberOk) {
            error = std::string("--") + kOptions[index].name + " takes a number, not \"" + argument + "\"";
            return false;
        }
        index = -1;
    }
    if (optind != argc - 1) {
        error = optind >= argc ? "no mount point given" : "more than one mount point given";
        return false;
    }
    commandLine.mountPoint = argv[optind];
    if (commandLine.imagePath.empty()) {
        error = "no cartridge image given (--image FILE)";
        return false;
    }
    if (!commandLine.config.sramPath.empty() && commandLine.config.sramBytes == 0) {
        error = "--sram-file needs the size of the save RAM (--sram BYTES)";
        return false;
    }
    return true;
}

bool loadImageFile(const std::string &path, std::vector<uint8_t> &image, std::string &error)
{
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = "cannot read " + path;
        return false;
    }
    const long size = std::ftell(file.get());
    if (size < 0 || size > kMaxImageSize) {
        error = path + " is not a cartridge image of at most 64 MiB";
        return false;
    }
    std::rewind(file.get());
    image.assign(static_cast<size_t>(size), 0);
    if (size > 0 && std::fread(image.data(), 1, image.size(), file.get()) != image.size()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}
