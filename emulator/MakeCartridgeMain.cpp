// harix-mkcart: writes a synthetic cartridge image for the emulated dumper.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <vector>

#include "emulator/SyntheticCartridge.h"

namespace {

// The defaults named in this text are set separately by the initial values in main(), and the size
// limits by parseSize(), so a change there needs one here too.
const char kUsage[] =
    "Usage: harix-mkcart --console md|sms --size SIZE [--seed N] [--key CRC32]\n"
    "                    [--ram-type TYPE] [--ram-start ADDR] [--ram-end ADDR]\n"
    "                    [--mapper ssf2|codemasters] OUTPUT\n"
    "Writes a synthetic cartridge image (never a real game) for the emulated dumper.\n"
    "\n"
    "  --console md|sms   Mega Drive (valid header and checksum) or Master System\n"
    "                     (\"TMR SEGA\" header from 32 KiB)\n"
    "  --size SIZE        bytes, or with a K or M suffix (512K, 4M)\n"
    "  --seed N           varies the content (default 1)\n"
    "  --key CRC32        make the CRC-32 of the first 8192 bytes this value (hex)\n"
    "  --mapper ssf2      Mega Drive: the header's system type reads \"SEGA SSF\"\n"
    "                     (a cartridge on the Sega 315-5779 mapper; a ROM larger\n"
    "                     than 4 MiB states its end above 0x3FFFFF anyway)\n"
    "  --mapper codemasters\n"
    "                     Master System: a Codemasters header at 0x7FE0 (bank\n"
    "                     count, date, checksum and its complement; 32 KiB or more)\n"
    "\n"
    "Mega Drive save RAM: any of these writes the header's \"RA\" field at 0x1B0\n"
    "(the others take their defaults; the header checksum stays valid):\n"
    "  --ram-type TYPE    F8 RAM on the odd bytes (default), B8 odd and volatile,\n"
    "                     F0 even bytes, E0 both, E8 a serial EEPROM\n"
    "  --ram-start ADDR   first byte address, hex (default 200001)\n"
    "  --ram-end ADDR     last byte address, hex (default 203FFF)\n";

// Names are upper case without a prefix, the form parseRamType() gives its input before comparing.
struct RamType {
    const char *name;
    uint8_t code;
};
constexpr RamType kRamTypes[] = {{"F8", 0xF8}, {"B8", 0xB8}, {"F0", 0xF0}, {"E0", 0xE0}, {"E8", 0xE8}};

// Takes "f8", "F8" and "0xF8" alike: upper-casing comes first, so the prefix is looked for only as
// "0X". When no name matches, code keeps its old value.
bool parseRamType(const std::string &text, uint8_t &code)
{
    std::string upper;
    for (char c : text)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper.rfind("0X", 0) == 0)
        upper.erase(0, 2);
    for (const RamType &type : kRamTypes) {
        if (upper == type.name) {
            code = type.code;
            return true;
        }
    }
    return false;
}

// The whole text must be a number: for "12x" strtoull() stops at the x, so *end is not the
// terminator, and for an empty text end stays at the start. strtoull() would turn "-1" into a huge
// value, hence the look at the first character. value is overwritten even on failure.
bool parseNumber(const char *text, int base, unsigned long long &value)
{
    // strtoull() reports overflow through errno but does not clear it on success, so an older
    // error would otherwise fail a good number.
    errno = 0;
    char *end = nullptr;
    value = std::strtoull(text, &end, base);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

bool parseSize(std::string text, size_t &size)
{
    unsigned long long multiplier = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k'))
        multiplier = 1024;
    else if (!text.empty() && (text.back() == 'M' || text.back() == 'm'))
        multiplier = 1024 * 1024;
    if (multiplier != 1)
        text.pop_back();
    unsigned long long value = 0;
    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0. Dividing the limit
    // instead of multiplying the value avoids overflow: with M the limit is 64, so 64M passes and
    // 65M does not; with K it is 65536.
    if (!parseNumber(text.c_str(), 0, value) || value == 0 || value > (64ull << 20) / multiplier)
        return false;
    size = static_cast<size_t>(value * multiplier);
    return true;
}

// Gives exit status 2 for a bad command line; main() uses 1 when the output cannot be written, so
// a script can tell them apart.
int usageError(const std::string &message)
{
    std::fprintf(stderr, "harix-mkcart: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    // The letters are only the ids that getopt_long() returns for the switch below. The short
    // option string names none of them, so "-s" is an unknown option.
    const option options[] = {
        {"console", required_argument, nullptr, 'c'}, {"size", required_argument, nullptr, 's'},
        {"seed", required_argument, nullptr, 'r'},    {"key", required_argument, nullptr, 'k'},
        {"ram-type", required_argument, nullptr, 't'}, {"ram-start", required_argument, nullptr, 'a'},
        {"ram-end", required_argument, nullptr, 'e'},  {"mapper", required_argument, nullptr, 'm'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::string console;
    size_t size = 0;
    // The numbers have the type parseNumber() writes. Each is checked against its limit before it
    // is narrowed to 32 bits, so a value too large is refused, not cut.
    unsigned long long seed = 1;
    unsigned long long key = 0;
    bool haveKey = false;
    bool ramField = false;
    uint8_t ramType = 0xF8;
    unsigned long long ramStart = 0x200001;
    unsigned long long ramEnd = 0x203FFF;
    std::string mapper;
    // Silences getopt_long()'s own messages. The leading ":" in its option string makes a missing
    // value return ':' instead of '?', so the two errors get different texts.
    opterr = 0;
    int id;
    while ((id = getopt_long(argc, argv, ":", options, nullptr)) != -1) {
        switch (id) {
        case 'c': console = optarg; break;
        case 's':
            if (!parseSize(optarg, size))
                return usageError(std::string("bad size \"") + optarg + "\" (1 byte to 64M)");
            break;
        case 'r':
            if (!parseNumber(optarg, 0, seed) || seed > 0xFFFFFFFFull)
                return usageError(std::string("bad seed \"") + optarg + "\"");
            break;
        case 'k':
            if (!parseNumber(optarg, 16, key) || key > 0xFFFFFFFFull)
                return usageError(std::string("bad key \"") + optarg + "\" (hexadecimal CRC-32)");
            // A flag of its own is needed because 0 is a valid CRC-32.
            haveKey = true;
            break;
        case 't':
            if (!parseRamType(optarg, ramType))
                return usageError(std::string("bad RAM type \"") + optarg + "\" (F8, B8, F0, E0 or E8)");
            ramField = true;
            break;
        case 'a':
        case 'e':
            // Both addresses share this check, with id choosing the variable; the limit is the
            // largest 24-bit address.
            if (!parseNumber(optarg, 16, id == 'a' ? ramStart : ramEnd) || (id == 'a' ? ramStart : ramEnd) > 0xFFFFFFull)
                return usageError(std::string("bad RAM address \"") + optarg + "\" (hexadecimal, up to FFFFFF)");
            ramField = true;
            break;
        case 'm':
            mapper = optarg;
            if (mapper != "ssf2" && mapper != "codemasters")
                return usageError(std::string("bad mapper \"") + optarg + "\" (ssf2 or codemasters)");
            break;
        case 'h': std::fputs(kUsage, stdout); return 0;
        // A value can be missing only when the option is the last argument, and optind has already
        // moved past it.
        case ':': return usageError(std::string(argv[optind - 1]) + " needs a value");
        default: return usageError(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    // Checks that involve several options wait until all are read, so their order on the command
    // line does not matter.
    if (console != "md" && console != "sms")
        return usageError("--console md or --console sms is needed");
    // parseSize() refuses 0, so 0 here means the option was not given.
    if (size == 0)
        return usageError("--size is needed");
    // Exactly one argument must remain: with none optind equals argc, with two it is argc - 2.
    if (optind != argc - 1)
        return usageError("one output file is needed");

    const bool megaDrive = console == "md";
    if (ramField && !megaDrive)
        return usageError("--ram-type, --ram-start and --ram-end are for Mega Drive images");
    if (mapper == "ssf2" && !megaDrive)
        return usageError("--mapper ssf2 is for Mega Drive images");
    if (mapper == "codemasters" && megaDrive)
        return usageError("--mapper codemasters is for Master System images");
    // Compares the final values, defaults included: --ram-start 300000 alone fails, because the
    // end is still 203FFF. Equal addresses pass and make a range of one byte.
    if (ramField && ramEnd < ramStart)
        return usageError("--ram-end lies before --ram-start");
    // From here the image is built and edited in memory, in an order that matters. The file is
    // written last, so a refused option ends the program before writeImageFile() is called.
    std::vector<uint8_t> image = megaDrive ? makeMegaDriveImage(size, static_cast<uint32_t>(seed))
                                           : makeMasterSystemImage(size, static_cast<uint32_t>(seed));
    // Before the key: the field lies in the first 8 KiB.
    if (ramField && !setMegaDriveRamField(image, ramType, static_cast<uint32_t>(ramStart), static_cast<uint32_t>(ramEnd)))
        return usageError("--ram-type, --ram-start and --ram-end need an image with a header (512 bytes or more)");
    // This field lies in the header too, inside the bytes the key's CRC covers, so it must also be
    // set before the key.
    if (mapper == "ssf2" && !setMegaDriveSystemType(image, "SEGA SSF"))
        return usageError("--mapper ssf2 needs an image with a header (512 bytes or more)");
    if (haveKey && !forceFirst8kCrc(image, static_cast<uint32_t>(key), megaDrive))
        return usageError(megaDrive ? "--key needs an image of more than 8 KiB"
                                    : "--key needs an image of at least 8 KiB");
    // After the key: the header's checksum covers the bytes the key set.
    if (mapper == "codemasters" && !setCodemastersHeader(image))
        return usageError("--mapper codemasters needs an image of at least 32 KiB");
    if (!writeImageFile(argv[optind], image)) {
        std::fprintf(stderr, "harix-mkcart: cannot write %s\n", argv[optind]);
        return 1;
    }
    return 0;
}
