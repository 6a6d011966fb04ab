/*
 * Turns the command line into an emulator configuration and reads the cartridge image into memory.
 * Parsing runs in two stages: a getopt_long loop stores options one at a time in the caller's
 * EmuCommandLine through small strict text parsers, then a series of checks compares the stored
 * values with each other, since options may come in any order. A refusal is a false return with
 * one message in the error string, which the caller prints; nothing here prints or exits. The
 * image is loaded by a separate call, made after a successful parse with the path it stored and
 * only when help was not asked for.
 */
#include "emulator/EmuOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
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

// The values getopt_long returns for the long options. They start at 1000 to stay clear of the
// character codes it returns itself, '?' for a bad option and ':' for a missing value, which the
// same switch handles.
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
    kScrambleOnRead,
    kFailCommandWrites,
    kOpenBusPastImage,
    kMapper,
    kSramMapped,
    kRecord,
    kSram,
    kSramFile,
    kEeprom,
    kEepromSize,
    kFlakyBit,
    kFlakyAddr,
    kFlakyRate,
    kStuckBit,
    kSeed,
    kFaultsOnSaveOnly,
    kHelp,
};

// With a null flag pointer in the third column, getopt_long returns the fourth column as the
// option's identity. The parser also uses the position in this table to name an option in its
// number errors. The row of nulls ends the table and has to stay last. A new option needs an
// OptionId, a row here, a case in the switch and a line in emuUsage().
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
    {"scramble-on-read", required_argument, nullptr, kScrambleOnRead},
    {"fail-command-writes", no_argument, nullptr, kFailCommandWrites},
    {"open-bus-past-image", no_argument, nullptr, kOpenBusPastImage},
    {"mapper", required_argument, nullptr, kMapper},
    {"sram-mapped", no_argument, nullptr, kSramMapped},
    {"record", required_argument, nullptr, kRecord},
    {"sram", required_argument, nullptr, kSram},
    {"sram-file", required_argument, nullptr, kSramFile},
    {"eeprom", required_argument, nullptr, kEeprom},
    {"eeprom-size", required_argument, nullptr, kEepromSize},
    {"flaky-bit", required_argument, nullptr, kFlakyBit},
    {"flaky-addr", required_argument, nullptr, kFlakyAddr},
    {"flaky-rate", required_argument, nullptr, kFlakyRate},
    {"stuck-bit", required_argument, nullptr, kStuckBit},
    {"seed", required_argument, nullptr, kSeed},
    {"faults-on-save-only", no_argument, nullptr, kFaultsOnSaveOnly},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// A non-negative number, decimal or 0x-prefixed hexadecimal, nothing after it.
bool parseCount(const char *text, int64_t &value)
{
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    char *end = nullptr;
    // Base 0 lets the prefix choose the radix: 0x100 gives 256, 100 gives 100, and a leading 0
    // means octal, so 010 gives 8.
    const long long parsed = std::strtoll(text, &end, 0);
    // These tests refuse, in turn, a number too large for 64 bits, text with no number in it,
    // trailing text such as the k of 64k, and a negative number. The last keeps -1, the
    // configuration's default for the two failure options, out of reach of the command line.
    if (errno != 0 || end == text || *end != '\0' || parsed < 0)
        return false;
    // Stored only once the text has passed, so a refused number leaves the caller's default in
    // place.
    value = parsed;
    return true;
}

// A line's number, with or without its letter: "D3" or "3" (letter 'D'),
// "A5" or "5" (letter 'A'), either case; decimal, at most two digits.
bool parseLine(const std::string &text, char letter, int &line)
{
    // The position where the digits start. The typed letter is raised to upper case before the
    // comparison, so the letter passed in must be upper case. "d12" with 'D' starts at 1 and
    // leaves "12"; a plain "12" starts at 0.
    size_t at = 0;
    if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == letter)
        at = 1;
    const std::string digits = text.substr(at);
    // A lone letter leaves no digits and is refused, as are signs and spaces. The limit of two
    // digits also means that stoi below cannot throw for being out of range. Numbers up to 99 pass
    // here; whether the console has such a line is asked at the end of parseEmuCommandLine(), once
    // the console is known.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    line = std::stoi(digits);
    return true;
}

// A probability: a decimal number from 0 to 1, nothing after it.
bool parseProbability(const char *text, double &value)
{
    errno = 0;
    char *end = nullptr;
    const double parsed = std::strtod(text, &end);
    // strtod also accepts the words nan and inf. NaN compares false with both limits and would
    // slip through the range test, so the isfinite test is what stops it. Both ends of the range
    // are allowed: 0 and 1 are valid probabilities.
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1.0)
        return false;
    value = parsed;
    return true;
}

// Any 64-bit number, decimal or 0x-prefixed hexadecimal, without a sign.
bool parseSeed(const char *text, uint64_t &value)
{
    // strtoull would skip leading spaces and accept a minus sign, turning -1 into 2^64 - 1 without
    // an error. Asking for a digit first rules that out, along with the empty string, and
    // guarantees that at least one digit is converted, so no test for end == text is needed below.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    // errno reports a number above 2^64 - 1; the other test catches text left over, as in 12x, or
    // in 08, where the leading 0 selects octal and conversion stops at the 8.
    if (errno != 0 || *end != '\0')
        return false;
    value = parsed;
    return true;
}

}  // namespace

// The text is one string literal with static lifetime, so callers must not free it. Its defaults,
// limits and lists of accepted values are written out by hand and have to be kept in step with the
// checks below; the 1048576 under --sram, for instance, is kMaxSaveRam.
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
           "  --scramble-on-read N    the Nth DUMP.ROM read comes back with every cartridge\n"
           "                          byte inverted, as though another cartridge were in\n"
           "  --fail-command-writes   writes of CMD.CMD fail with an I/O error\n"
           "  --open-bus-past-image   no mirror: past the image (and in Master System banks\n"
           "                          past it) the cartridge reads as 0xFF\n"
           "  --mapper CHIP           the cartridge's mapper: none (default), ssf2 (Mega\n"
           "                          Drive, Sega 315-5779: writes to 0xA130F3, 0xA130F5,\n"
           "                          ... 0xA130FF select the 512 KiB page slot 1 ... 7\n"
           "                          shows) or codemasters (Master System: writes to\n"
           "                          0x0000, 0x4000, 0x8000 select the 16 KiB bank of slot\n"
           "                          0, 1, 2; 0xFFFC-0xFFFF do not reach it); power-on:\n"
           "                          slot i shows page i, and banks 0, 1, 0. The Mega\n"
           "                          Drive bus ends at 4 MiB: DUMP.ROM reads 0xFF above\n"
           "  --sram-mapped           Mega Drive: bit 0 of 0xA130F1 is set at power-on, so\n"
           "                          the save RAM shows over a ROM above 2 MiB until it is\n"
           "                          cleared (needs --sram)\n"
           "  --record FILE           write one line per command sector received and per\n"
           "                          DUMP.ROM read\n"
           "  --sram BYTES            the cartridge has BYTES of save RAM (up to 1048576):\n"
           "                          Master System, mapped into 0x8000-0xBFFF by bit 3 of\n"
           "                          0xFFFC (bit 2: which 16 KiB); Mega Drive, where the\n"
           "                          header's \"RA\" field puts it (without one, the odd\n"
           "                          bytes from 0x200001), above 2 MiB of ROM only while\n"
           "                          bit 0 of 0xA130F1 is set\n"
           "  --sram-file FILE        the save RAM's or the EEPROM's contents: read at start\n"
           "                          (past the end of a shorter file, 0xFF; a missing one\n"
           "                          is created) and written through at every change\n"
           "                          (default: in memory)\n"
           "  --eeprom WIRING         the Mega Drive cartridge keeps its save in a serial\n"
           "                          EEPROM (I2C) wired as sega (SDA bit 0, SCL bit 1 of\n"
           "                          0x200001), acclaim (SDA bit 0 of 0x200001, SCL bit 0\n"
           "                          of 0x200000), ea (SDA bit 7, SCL bit 6 of 0x200001)\n"
           "                          or codemasters (SDA bit 0, SCL bit 1 of 0x300000, SDA\n"
           "                          read at bit 7 of 0x380001); a page's write keeps it\n"
           "                          busy for 5 ms\n"
           "  --eeprom-size BYTES     its size: 128 (X24C01), 256 (24C02), 512 (24C04),\n"
           "                          1024 (24C08), 2048 (24C16), 4096 (24C32) or 8192\n"
           "                          (24C64)\n"
           "\n"
           "Dirty contacts, on the cartridge bytes of DUMP.ROM reads only. A data line\n"
           "is named D3 or just 3, an address line A5 or just 5. Mega Drive: D8-D15 are\n"
           "the bytes at even offsets (Dn: bit n-8), D0-D7 those at odd offsets (Dn: bit\n"
           "n); A1-A23 are bits 1-23 of the byte offset. Master System: D0-D7 are the\n"
           "bits of the cartridge byte (offset 2A+1; the even byte is left alone);\n"
           "A0-A13 are the bits of the address within the 16 KiB bank.\n"
           "  --flaky-bit LINE        a data line that flips now and then: in each byte\n"
           "                          carrying it, with probability --flaky-rate\n"
           "  --flaky-addr LINE       an address line that drops to 0 now and then: with\n"
           "                          probability --flaky-rate a byte comes from the\n"
           "                          address with that bit cleared\n"
           "  --flaky-rate P          probability from 0 to 1, drawn independently per\n"
           "                          byte per read (needed by the two above)\n"
           "  --stuck-bit LINE=0|1    a data line stuck at 0 or 1 in every byte carrying\n"
           "                          it, in every read\n"
           "  --seed N                seed of the random source (default 1): the same seed\n"
           "                          and the same reads give the same bytes\n"
           "  --faults-on-save-only   the faults above act only on the bytes the save RAM\n"
           "                          (or the EEPROM's data line) drives: a worn save chip\n"
           "                          under a sound ROM\n"
           "\n"
           "  --help                  show this text\n";
}

// Returns true with commandLine filled in, or false with the reason in error. Fields are written
// as options are met, so after a false return commandLine may be half filled and should not be
// used. When an option is repeated, the later value replaces the earlier one. A true return with
// help set has skipped the remaining checks, so the caller must look at help before using the
// mount point or the image path.
bool parseEmuCommandLine(int argc, char **argv, EmuCommandLine &commandLine, std::string &error)
{
    // getopt_long keeps its position in a global variable; setting it back to 1 makes a further
    // call in the same process start at the first argument again.
    optind = 1;
    // Stops getopt_long printing its own messages to stderr, as errors are reported through the
    // error string.
    opterr = 0;
    // Remembered apart from the rate itself because 0 is a valid rate, so the value alone cannot
    // tell whether the option was given.
    bool flakyRateGiven = false;
    int id;
    int index = -1;
    // The option string names no short options; its leading colon makes a missing value come back
    // as ':' instead of '?', so the two get different messages below.
    while ((id = getopt_long(argc, argv, ":", kOptions, &index)) != -1) {
        // optarg is null for options that take no value, and a std::string must not be built from
        // a null pointer.
        const std::string argument = optarg ? optarg : "";
        // Cleared by the options that take a plain count, so that they share the one error message
        // after the switch.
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
        case kScrambleOnRead: numberOk = parseCount(optarg, commandLine.config.scrambleOnRead); break;
        case kFailCommandWrites: commandLine.config.failCommandWrites = true; break;
        case kOpenBusPastImage: commandLine.config.openBusPastImage = true; break;
        case kMapper:
            if (!emu::parseMapper(argument, commandLine.config.mapper)) {
                error = "--mapper takes none, ssf2 or codemasters, not \"" + argument + "\"";
                return false;
            }
            break;
        case kSramMapped: commandLine.config.ramMappedAtPowerOn = true; break;
        case kRecord: commandLine.recordPath = argument; break;
        case kSram:
            numberOk = parseCount(optarg, commandLine.config.sramBytes);
            // The limit is tested only if the text was a number; otherwise the shared message
            // after the switch applies. Exactly 1048576 bytes is still accepted.
            if (numberOk && commandLine.config.sramBytes > kMaxSaveRam) {
                error = "--sram takes at most " + std::to_string(kMaxSaveRam) + " bytes, not " + argument;
                return false;
            }
            break;
        case kSramFile: commandLine.config.sramPath = argument; break;
        case kEeprom:
            if (!emu::parseEepromWiring(argument, commandLine.config.eeprom)) {
                error = "--eeprom takes sega, acclaim, ea or codemasters, not \"" + argument + "\"";
                return false;
            }
            break;
        case kEepromSize:
            numberOk = parseCount(optarg, commandLine.config.eepromBytes);
            // Sizes are limited to those eepromKindOfSize() knows, not to a range: 1000 is refused
            // although it lies between 512 and 1024. Text that is no number skips this test and
            // gets the shared message.
            if (numberOk && !emu::eepromKindOfSize(static_cast<size_t>(commandLine.config.eepromBytes))) {
                error = "--eeprom-size takes 128, 256, 512, 1024, 2048, 4096 or 8192, not " + argument;
                return false;
            }
            break;
        case kFlakyBit:
            // Only the form is checked here, because --console may still follow later on the
            // command line.
            if (!parseLine(argument, 'D', commandLine.config.contacts.flakyDataLine)) {
                error = "--flaky-bit takes a data line, D3 or 3, not \"" + argument + "\"";
                return false;
            }
            break;
        case kFlakyAddr:
            if (!parseLine(argument, 'A', commandLine.config.contacts.flakyAddressLine)) {
                error = "--flaky-addr takes an address line, A5 or 5, not \"" + argument + "\"";
                return false;
            }
            break;
        case kFlakyRate:
            if (!parseProbability(optarg, commandLine.config.contacts.flakyRate)) {
                error = "--flaky-rate takes a probability from 0 to 1, not \"" + argument + "\"";
                return false;
            }
            flakyRateGiven = true;
            break;
        case kStuckBit: {
            const size_t equals = argument.find('=');
            const std::string level = equals == std::string::npos ? "" : argument.substr(equals + 1);
            if (equals == std::string::npos ||
                !parseLine(argument.substr(0, equals), 'D', commandLine.config.contacts.stuckDataLine) ||
                (level != "0" && level != "1")) {
                error = "--stuck-bit takes a data line and a level, D3=1 or 3=0, not \"" + argument + "\"";
                return false;
            }
            commandLine.config.contacts.stuckLevel = level == "1" ? 1 : 0;
            break;
        }
        case kSeed:
            if (!parseSeed(optarg, commandLine.config.contacts.seed)) {
                error = "--seed takes a number from 0 to 2^64 - 1, not \"" + argument + "\"";
                return false;
            }
            break;
        case kFaultsOnSaveOnly: commandLine.config.contacts.saveOnly = true; break;
        // Returns at once, so --help works without an image or a mount point and later arguments
        // are not looked at. A mistake earlier on the command line is still reported first.
        case kHelp: commandLine.help = true; return true;
        case ':':
            // getopt_long has already stepped past the option that lacks its value, so that option
            // is the argument just before optind.
            error = std::string("option ") + argv[optind - 1] + " needs a value";
            return false;
        default:
            // The '?' result lands here: a name not in the table, but also a shortened name that
            // fits several options, or a value attached to an option that takes none, as in
            // --help=1.
            error = std::string("unknown option ") + argv[optind - 1];
            return false;
        }
        if (!numberOk) {
            // Only cases reached through a long option clear numberOk, so index is a valid
            // position in the table here. The name comes from the table, so a shortened option is
            // reported in full: --rate 12k gives "--rate takes a number, not "12k"".
            error = std::string("--") + kOptions[index].name + " takes a number, not \"" + argument + "\"";
            return false;
        }
        index = -1;
    }
    // After the loop optind points at the first argument that is not an option, and exactly one
    // must remain. For "harix-emu --image a.bin mnt" argc is 4 and optind ends at 3, which is argc
    // - 1; with no mount point optind equals argc, and with two it is argc - 2.
    if (optind != argc - 1) {
        error = optind >= argc ? "no mount point given" : "more than one mount point given";
        return false;
    }
    commandLine.mountPoint = argv[optind];
    if (commandLine.imagePath.empty()) {
        error = "no cartridge image given (--image FILE)";
        return false;
    }
    const bool eeprom = commandLine.config.eeprom != emu::EepromWiring::None;
    // True when just one of the pair was given. Past this point, eeprom being true therefore also
    // means that a size is set, and the later checks need to test only the wiring.
    if (eeprom != (commandLine.config.eepromBytes > 0)) {
        error = eeprom ? "--eeprom needs the EEPROM's size (--eeprom-size BYTES)"
                       : "--eeprom-size needs the EEPROM's wiring (--eeprom WIRING)";
        return false;
    }
    if (eeprom && commandLine.config.console != emu::Console::MegaDrive) {
        error = "--eeprom is for Mega Drive cartridges (--console md)";
        return false;
    }
    if (eeprom && commandLine.config.sramBytes > 0) {
        error = "a cartridge keeps its save in RAM (--sram) or in an EEPROM (--eeprom), not both";
        return false;
    }
    // The file option serves both kinds of save memory, so either one satisfies it. For save RAM
    // the size has to come from --sram, as it is not taken from the file's length.
    if (!commandLine.config.sramPath.empty() && commandLine.config.sramBytes == 0 && !eeprom) {
        error = "--sram-file needs the size of the save RAM (--sram BYTES) or an EEPROM (--eeprom)";
        return false;
    }
    const bool md = commandLine.config.console == emu::Console::MegaDrive;
    // The two mapper checks mirror each other: ssf2 needs the Mega Drive, codemasters the Master
    // System. As the console defaults to the Mega Drive, --mapper codemasters is refused unless
    // --console sms is given too.
    if (commandLine.config.mapper == emu::Mapper::Ssf2 && !md) {
        error = "--mapper ssf2 is for Mega Drive cartridges (--console md)";
        return false;
    }
    if (commandLine.config.mapper == emu::Mapper::Codemasters && md) {
        error = "--mapper codemasters is for Master System cartridges (--console sms)";
        return false;
    }
    if (commandLine.config.mapper == emu::Mapper::Codemasters && commandLine.config.sramBytes > 0) {
        error = "a Codemasters cartridge here has no save RAM (--sram)";
        return false;
    }
    if (commandLine.config.ramMappedAtPowerOn && (!md || commandLine.config.sramBytes == 0)) {
        error = "--sram-mapped needs a Mega Drive cartridge with save RAM (--console md --sram BYTES)";
        return false;
    }
    const emu::ContactFaultSettings &contacts = commandLine.config.contacts;
    // A line number below 0 counts as not given. This covers the two flaky lines only, since a
    // stuck line acts on every read and has no use for a rate.
    const bool flakyLine = contacts.flakyDataLine >= 0 || contacts.flakyAddressLine >= 0;
    // Both flaky lines may be given together and share the one rate; when it is missing, the
    // message names the data line first.
    if (flakyLine && !flakyRateGiven) {
        error = std::string(contacts.flakyDataLine >= 0 ? "--flaky-bit" : "--flaky-addr") +
                " needs the probability of the fault (--flaky-rate P)";
        return false;
    }
    // A rate with nothing to act on is refused rather than ignored, and --stuck-bit alone does not
    // count: --stuck-bit D3=1 --flaky-rate 0.1 ends here.
    if (flakyRateGiven && !flakyLine) {
        error = "--flaky-rate needs a line at fault (--flaky-bit LINE or --flaky-addr LINE)";
        return false;
    }
    if (contacts.saveOnly && !contacts.any()) {
        error = "--faults-on-save-only needs a line at fault (--flaky-bit, --flaky-addr or --stuck-bit)";
        return false;
    }
    // Left until last because which lines exist depends on the console: D12 is a Mega Drive line,
    // but the Master System stops at D7. The result doubles as the function's own: an empty string
    // means success and also leaves error empty for the caller.
    error = emu::contactFaultsError(commandLine.config.console, contacts);
    return error.empty();
}

// Reads the whole file into image, replacing what was there. An empty file succeeds with an empty
// image. If reading fails part way, image has already been resized and may hold part of the file,
// so its contents count only after a true return.
bool loadImageFile(const std::string &path, std::vector<uint8_t> &image, std::string &error)
{
    // Closes the file on every way out of the function. unique_ptr does not call it for a null
    // pointer, so a failed fopen never reaches fclose.
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The size is found by seeking to the end, so the path must name something seekable; a pipe
    // fails here.
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = "cannot read " + path;
        return false;
    }
    const long size = std::ftell(file.get());
    // A negative size is ftell reporting failure, and it shares the message for a file that is too
    // large. Testing before the allocation keeps a huge file from claiming memory; exactly 64 MiB,
    // 67108864 bytes, is accepted.
    if (size < 0 || size > kMaxImageSize) {
        error = path + " is not a cartridge image of at most 64 MiB";
        return false;
    }
    // The seek above left the position at the end, where fread would find nothing.
    std::rewind(file.get());
    image.assign(static_cast<size_t>(size), 0);
    // An empty vector may have a null data pointer, so fread is skipped for an empty file. A count
    // below the measured size, from a read error or a file that has shrunk since, is a failure, so
    // a partly filled image is not reported as good.
    if (size > 0 && std::fread(image.data(), 1, image.size(), file.get()) != image.size()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}
