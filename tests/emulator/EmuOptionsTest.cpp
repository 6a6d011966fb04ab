// harix-emu's command line: the dirty contact options, the serial EEPROM
// and the mapper chips.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/EmuOptions.h"

namespace {

// Parses `options`, then an image and a mount point.
bool parse(const std::vector<std::string> &options, EmuCommandLine &commandLine, std::string &error)
{
    // The vector has to be complete before any pointer into it is taken, because growing it later
    // could move the strings and leave `argv` dangling.
    std::vector<std::string> arguments = {"harix-emu"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--image", "cart.bin", "/tmp/mnt"});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // Ends the array with a null pointer, as a real argv does. The count passed below leaves it
    // out.
    argv.push_back(nullptr);
    return parseEmuCommandLine(static_cast<int>(arguments.size()), argv.data(), commandLine, error);
}

// Each case's options parsed: refused with its words of the reason, or
// accepted and then checked by `check`.
template <typename Case, size_t N, typename Check>
void checkCases(const Case (&cases)[N], Check check)
{
    // A `Case` needs only `options` and `error` here. Its other members are the business of
    // `check`, so each test can bring its own columns.
    for (const Case &c : cases) {
        std::string name;
        for (const std::string &option : c.options)
            name += option + " ";
        // Adds the options to every failure reported in this round, including those from inside
        // `check`, where the row could not be told otherwise.
        SCOPED_TRACE(name);
        // Made anew for each case, so no setting carries over from the row before and a row
        // without options shows the defaults.
        EmuCommandLine commandLine;
        std::string error;
        const bool accepted = parse(c.options, commandLine, error);
        // A row with words in `error` must be refused, and its remaining columns are never looked
        // at. Only a part of the message is compared, so the text around it may change.
        if (*c.error != '\0') {
            EXPECT_FALSE(accepted);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        // A failure here leaves checkCases() altogether, so the rows after it are not tried in
        // that run.
        ASSERT_TRUE(accepted) << error;
        check(c, commandLine.config);
    }
}

TEST(EmuOptions, DirtyContactOptions)
{
    // A line number of -1 means that no line is at fault. The seed is 1 unless the options give
    // another.
    struct Case {
        std::vector<std::string> options;
        const char *error;   // words of the reason, or "" when accepted
        int flakyData, flakyAddress;
        double rate;
        int stuck, level;
        uint64_t seed;
    };
    // The accepted rows cover the spellings: D3, d15 and a bare 3 for a line, 0x10 for a seed of
    // 16, 1e-3 for a rate. Limits are tried from both sides, as with the seed, where
    // 18446744073709551615 is the largest 64-bit value and one more is refused. Without --console
    // the Mega Drive's lines apply, so A0 is refused there but accepted with "sms".
    const Case cases[] = {
        {{}, "", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D3", "--flaky-rate", "0.25"}, "", 3, -1, 0.25, -1, 0, 1},
        {{"--flaky-bit", "3", "--flaky-rate", "1"}, "", 3, -1, 1.0, -1, 0, 1},
        {{"--flaky-bit", "d15", "--flaky-rate", "0"}, "", 15, -1, 0.0, -1, 0, 1},
        {{"--flaky-addr", "A5", "--flaky-rate", "0.5"}, "", -1, 5, 0.5, -1, 0, 1},
        {{"--flaky-addr", "23", "--flaky-rate", "1e-3"}, "", -1, 23, 0.001, -1, 0, 1},
        {{"--console", "sms", "--flaky-addr", "A0", "--flaky-rate", "0.5"}, "", -1, 0, 0.5, -1, 0, 1},
        {{"--flaky-bit", "D1", "--flaky-addr", "A2", "--flaky-rate", "0.1"}, "", 1, 2, 0.1, -1, 0, 1},
        {{"--stuck-bit", "D9=1"}, "", -1, -1, 0.0, 9, 1, 1},
        {{"--stuck-bit", "0=0"}, "", -1, -1, 0.0, 0, 0, 1},
        {{"--seed", "42"}, "", -1, -1, 0.0, -1, 0, 42},
        {{"--seed", "0x10"}, "", -1, -1, 0.0, -1, 0, 16},
        {{"--seed", "18446744073709551615"}, "", -1, -1, 0.0, -1, 0, UINT64_MAX},
        // Lines the console lacks, whatever the order of the options.
        {{"--console", "sms", "--flaky-bit", "D8", "--flaky-rate", "0.5"}, "D0-D7", -1, -1, 0.0, -1, 0, 1},
        {{"--stuck-bit", "D8=1", "--console", "sms"}, "D0-D7", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D16", "--flaky-rate", "0.5"}, "D0-D15", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-addr", "A0", "--flaky-rate", "0.5"}, "A1-A23", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-addr", "A24", "--flaky-rate", "0.5"}, "A1-A23", -1, -1, 0.0, -1, 0, 1},
        {{"--console", "sms", "--flaky-addr", "14", "--flaky-rate", "0.5"}, "A0-A13", -1, -1, 0.0, -1, 0, 1},
        // A flaky line and its rate go together.
        {{"--flaky-bit", "D3"}, "--flaky-rate P", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-addr", "A3"}, "--flaky-rate P", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-rate", "0.5"}, "a line at fault", -1, -1, 0.0, -1, 0, 1},
        // Malformed values.
        {{"--flaky-bit", "D", "--flaky-rate", "0.5"}, "takes a data line", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "A3", "--flaky-rate", "0.5"}, "takes a data line", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D123", "--flaky-rate", "0.5"}, "takes a data line", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-addr", "D3", "--flaky-rate", "0.5"}, "takes an address line", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D3", "--flaky-rate", "1.5"}, "probability from 0 to 1", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D3", "--flaky-rate", "-0.5"}, "probability from 0 to 1", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D3", "--flaky-rate", "half"}, "probability from 0 to 1", -1, -1, 0.0, -1, 0, 1},
        {{"--flaky-bit", "D3", "--flaky-rate", "nan"}, "probability from 0 to 1", -1, -1, 0.0, -1, 0, 1},
        {{"--stuck-bit", "D3"}, "a data line and a level", -1, -1, 0.0, -1, 0, 1},
        {{"--stuck-bit", "D3=2"}, "a data line and a level", -1, -1, 0.0, -1, 0, 1},
        {{"--stuck-bit", "D3="}, "a data line and a level", -1, -1, 0.0, -1, 0, 1},
        {{"--seed", "-1"}, "--seed takes", -1, -1, 0.0, -1, 0, 1},
        {{"--seed", "18446744073709551616"}, "--seed takes", -1, -1, 0.0, -1, 0, 1},
        {{"--seed", "12x"}, "--seed takes", -1, -1, 0.0, -1, 0, 1},
        {{"--faults-on-save-only"}, "needs a line at fault", -1, -1, 0.0, -1, 0, 1},
    };
    checkCases(cases, [](const auto &c, const emu::DumperConfig &config) {
        const emu::ContactFaultSettings &contacts = config.contacts;
        EXPECT_EQ(contacts.flakyDataLine, c.flakyData);
        EXPECT_EQ(contacts.flakyAddressLine, c.flakyAddress);
        // Compared with a tolerance of a few units in the last place, since rates such as 0.1 have
        // no exact binary form.
        EXPECT_DOUBLE_EQ(contacts.flakyRate, c.rate);
        EXPECT_EQ(contacts.stuckDataLine, c.stuck);
        EXPECT_EQ(contacts.stuckLevel, c.level);
        EXPECT_EQ(contacts.seed, c.seed);
        // Holds for every accepted row, as none of them gives --faults-on-save-only. The table
        // tries that option only where it is refused, alone and without a faulty line.
        EXPECT_FALSE(contacts.saveOnly);
    });
    // The faults on the save alone.
    EmuCommandLine commandLine;
    std::string error;
    // Accepted here because a flaky line and its rate come along, even though they follow the
    // option that depends on them.
    ASSERT_TRUE(parse({"--faults-on-save-only", "--flaky-bit", "D0", "--flaky-rate", "0.1"}, commandLine, error))
        << error;
    EXPECT_TRUE(commandLine.config.contacts.saveOnly);
}

// A serial EEPROM takes its wiring and its size together, on a Mega Drive
// cartridge without save RAM; its contents come from --sram-file.
TEST(EmuOptions, SerialEepromOptions)
{
    // `wiring` and `bytes` count only for accepted rows. Refused rows fill them with None and 0.
    struct Case {
        std::vector<std::string> options;
        const char *error;   // words of the reason, or "" when accepted
        emu::EepromWiring wiring;
        int64_t bytes;
    };
    using W = emu::EepromWiring;
    // The two options may come in either order, and the size may be hexadecimal: 0x80 is 128. The
    // wiring's name is case-sensitive, so "Sega" is refused. 8192 is accepted, while 16384 and the
    // in-between 100 are not. --sram-file on its own is refused, but an EEPROM is enough to give
    // it a use.
    const Case cases[] = {
        {{}, "", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "128"}, "", W::Sega, 128},
        {{"--eeprom-size", "256", "--eeprom", "acclaim"}, "", W::Acclaim, 256},
        {{"--eeprom", "ea", "--eeprom-size", "0x80", "--sram-file", "save.bin"}, "", W::Ea, 128},
        {{"--eeprom", "codemasters", "--eeprom-size", "8192"}, "", W::Codemasters, 8192},
        {{"--eeprom", "codemasters", "--eeprom-size", "1024", "--console", "md"}, "", W::Codemasters, 1024},
        {{"--eeprom", "Sega", "--eeprom-size", "128"}, "takes sega, acclaim, ea or codemasters", W::None, 0},
        {{"--eeprom", "i2c", "--eeprom-size", "128"}, "takes sega, acclaim, ea or codemasters", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "100"}, "takes 128, 256, 512", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "16384"}, "takes 128, 256, 512", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "big"}, "takes a number", W::None, 0},
        {{"--eeprom", "sega"}, "--eeprom-size BYTES", W::None, 0},
        {{"--eeprom-size", "128"}, "--eeprom WIRING", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "128", "--console", "sms"}, "Mega Drive", W::None, 0},
        {{"--eeprom", "sega", "--eeprom-size", "128", "--sram", "8192"}, "not both", W::None, 0},
        {{"--sram-file", "save.bin"}, "--sram BYTES", W::None, 0},
    };
    // Checks the wiring and the size only. That the --sram-file row is accepted is tested, but not
    // where its path ends up.
    checkCases(cases, [](const auto &c, const emu::DumperConfig &config) {
        EXPECT_EQ(config.eeprom, c.wiring);
        EXPECT_EQ(config.eepromBytes, c.bytes);
    });
}

// A mapper chip on the console that has it; a save RAM mapped at power-on
// on a Mega Drive cartridge that has RAM.
TEST(EmuOptions, MapperOptions)
{
    // `mapper` and `ramMapped` stand in every row, so an accepted mapper option is also shown to
    // leave the save RAM unmapped.
    struct Case {
        std::vector<std::string> options;
        const char *error;   // words of the reason, or "" when accepted
        emu::Mapper mapper;
        bool ramMapped;
    };
    using M = emu::Mapper;
    // Each chip belongs to one console: ssf2 to the Mega Drive, codemasters to the Master System.
    // A bare "--mapper codemasters" is refused because the console is then a Mega Drive.
    // --sram-mapped has two conditions, and each is broken by a row of its own: one has no save
    // RAM, the other has it on the wrong console.
    const Case cases[] = {
        {{}, "", M::None, false},
        {{"--mapper", "none"}, "", M::None, false},
        {{"--mapper", "ssf2"}, "", M::Ssf2, false},
        {{"--console", "sms", "--mapper", "codemasters"}, "", M::Codemasters, false},
        {{"--sram", "8192", "--sram-mapped"}, "", M::None, true},
        {{"--mapper", "SSF2"}, "takes none, ssf2 or codemasters", M::None, false},
        {{"--console", "sms", "--mapper", "ssf2"}, "Mega Drive", M::None, false},
        {{"--mapper", "codemasters"}, "Master System", M::None, false},
        {{"--console", "sms", "--mapper", "codemasters", "--sram", "8192"}, "no save RAM", M::None, false},
        {{"--sram-mapped"}, "with save RAM", M::None, false},
        {{"--console", "sms", "--sram", "8192", "--sram-mapped"}, "Mega Drive", M::None, false},
    };
    checkCases(cases, [](const auto &c, const emu::DumperConfig &config) {
        EXPECT_EQ(config.mapper, c.mapper);
        EXPECT_EQ(config.ramMappedAtPowerOn, c.ramMapped);
    });
}

TEST(EmuOptions, UsageDescribesTheDirtyContacts)
{
    const std::string usage = emuUsage();
    // These are looked for as substrings, so the usage text may be laid out anew as long as the
    // wording stays. The check is not fatal, so one run names every text that is missing.
    for (const char *text : {"--flaky-bit LINE", "--flaky-addr LINE", "--flaky-rate P", "--stuck-bit LINE=0|1",
                             "--seed N", "D3 or just 3", "D8-D15", "A0-A13", "(default 1)"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
}

}  // namespace
