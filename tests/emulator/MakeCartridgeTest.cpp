// harix-mkcart as a program: the Mega Drive "RA" field options and the
// mappers' headers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "emulator/SyntheticCartridge.h"
#include "cartridge/ByteOrder.h"
#include "tests/emulator/TempFile.h"

// Runs the cartridge maker as a child process and checks its exit status and the bytes of the
// image it writes. Both tests walk a table of argument lists through runMakeCartridge, each case
// with its own temporary output file. A case that expects a non-zero status ends once the output
// file is seen to be absent; the others read the image back and compare header fields at fixed
// offsets. The cases share no state.
extern char **environ;

namespace {

// Runs harix-mkcart with `arguments` and the output file; its exit status.
int runMakeCartridge(std::vector<std::string> arguments, const std::string &output)
{
    // posix_spawn searches no PATH, so argv[0] doubles as the path of the program to run.
    arguments.insert(arguments.begin(), HARIX_MKCART_PROGRAM);
    arguments.push_back(output);
    std::vector<char *> argv;
    // The pointers lead into the strings of `arguments`, so the vector must be complete before
    // this loop and stay unchanged until the spawn.
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Usage errors print the usage: keep the test output short.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno; the file actions are
    // destroyed before the check so that both outcomes release them.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal has no exit status and gives -1, which no case expects, so a crash
    // fails the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EmuMakeCartridge, RamFieldOptions)
{
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        int exitStatus;
        bool field;   // when it succeeds: whether "RA" is there
        uint8_t type, second;
        uint32_t first, last;
    };
    // Options left out take defaults, and the range is checked with them filled in: a start of
    // 204000 alone is refused because it lies past the default end, 203FFF. 1000000 is one more
    // than 24 bits can hold.
    const Case cases[] = {
        {"no RAM options: no field", {"--console", "md", "--size", "64K"}, 0, false, 0, 0, 0, 0},
        {"type alone: default range", {"--console", "md", "--size", "64K", "--ram-type", "F8"}, 0, true, 0xF8, 0x20,
         0x200001, 0x203FFF},
        {"start alone: default type", {"--console", "md", "--size", "64K", "--ram-start", "200000"}, 0, true, 0xF8,
         0x20, 0x200000, 0x203FFF},
        {"all three, lower case, 0x", {"--console", "md", "--size", "64K", "--ram-type", "e0", "--ram-start",
                                       "0x200000", "--ram-end", "0x20FFFF"},
         0, true, 0xE0, 0x20, 0x200000, 0x20FFFF},
        {"even", {"--console", "md", "--size", "64K", "--ram-type", "F0", "--ram-end", "203FFE"}, 0, true, 0xF0, 0x20,
         0x200001, 0x203FFE},
        {"volatile", {"--console", "md", "--size", "64K", "--ram-type", "B8"}, 0, true, 0xB8, 0x20, 0x200001,
         0x203FFF},
        {"EEPROM", {"--console", "md", "--size", "64K", "--ram-type", "E8", "--ram-end", "200001"}, 0, true, 0xE8,
         0x40, 0x200001, 0x200001},
        {"with a key", {"--console", "md", "--size", "64K", "--key", "89abcdef", "--ram-type", "F8"}, 0, true, 0xF8,
         0x20, 0x200001, 0x203FFF},
        {"unknown type", {"--console", "md", "--size", "64K", "--ram-type", "F9"}, 2, false, 0, 0, 0, 0},
        {"end before start", {"--console", "md", "--size", "64K", "--ram-start", "204000"}, 2, false, 0, 0, 0, 0},
        {"address past the bus", {"--console", "md", "--size", "64K", "--ram-end", "1000000"}, 2, false, 0, 0, 0, 0},
        {"not hexadecimal", {"--console", "md", "--size", "64K", "--ram-end", "20zz"}, 2, false, 0, 0, 0, 0},
        {"Master System", {"--console", "sms", "--size", "64K", "--ram-type", "F8"}, 2, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile output(TempFile::Missing);
        // Fatal on a mismatch, so that the code below doesn't read an image that may not be there.
        ASSERT_EQ(runMakeCartridge(c.arguments, output.path()), c.exitStatus);
        if (c.exitStatus != 0) {
            EXPECT_FALSE(output.exists()) << "no image after a usage error";
            continue;
        }
        const std::vector<uint8_t> image = output.bytes();
        ASSERT_EQ(image.size(), 64u * 1024);
        EXPECT_TRUE(megaDriveChecksumValid(image));
        // Compares two truths, so the case without RAM options also fails if "RA" turns up.
        EXPECT_EQ(image[0x1B0] == 'R' && image[0x1B1] == 'A', c.field);
        if (c.field) {
            EXPECT_EQ(image[0x1B2], c.type);
            EXPECT_EQ(image[0x1B3], c.second);
            // Both addresses are inclusive and stored high byte first: 0x203FFF lies as 00 20 3F
            // FF.
            EXPECT_EQ(bigEndian32(image.data() + 0x1B4), c.first);
            EXPECT_EQ(bigEndian32(image.data() + 0x1B8), c.last);
        }
    }
}

// --mapper ssf2 names the Mega Drive system "SEGA SSF"; --mapper
// codemasters writes the Codemasters header at 0x7FE0: the bank count, a
// date, a checksum whose complement adds up to 0x10000, zeros after.
TEST(EmuMakeCartridge, MapperOptions)
{
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        int exitStatus;
    };
    const Case cases[] = {
        {"SEGA SSF", {"--console", "md", "--size", "5M", "--mapper", "ssf2", "--key", "1234abcd"}, 0},
        {"Codemasters", {"--console", "sms", "--size", "256K", "--mapper", "codemasters", "--key", "1234abcd"}, 0},
        {"Codemasters on a Mega Drive", {"--console", "md", "--size", "256K", "--mapper", "codemasters"}, 2},
        {"SEGA SSF on a Master System", {"--console", "sms", "--size", "256K", "--mapper", "ssf2"}, 2},
        {"Codemasters below 32 KiB", {"--console", "sms", "--size", "16K", "--mapper", "codemasters"}, 2},
        {"another mapper", {"--console", "sms", "--size", "256K", "--mapper", "sega"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile output(TempFile::Missing);
        ASSERT_EQ(runMakeCartridge(c.arguments, output.path()), c.exitStatus);
        if (c.exitStatus != 0) {
            EXPECT_FALSE(output.exists());
            continue;
        }
        const std::vector<uint8_t> image = output.bytes();
        // Tells the consoles apart by the second argument, so each row must begin with "--console"
        // and its value.
        if (c.arguments[1] == "md") {
            EXPECT_EQ(std::string(image.begin() + 0x100, image.begin() + 0x110), "SEGA SSF        ");
            EXPECT_TRUE(megaDriveChecksumValid(image));
            // The ROM's last address, not its size: 5 MiB is 0x500000, less one.
            EXPECT_EQ(bigEndian32(image.data() + 0x1A4), 0x4FFFFFu);
            continue;
        }
        // Banks are 16 KiB, so 256 KiB makes 16.
        EXPECT_EQ(image[0x7FE0], 16);
        // These words are low byte first, unlike the Mega Drive's fields. The sum is taken in
        // unsigned, so the carry into bit 16 is kept: 0x1234 would need 0xEDCC beside it.
        const unsigned sum = image[0x7FE6] | image[0x7FE7] << 8;
        const unsigned complement = image[0x7FE8] | image[0x7FE9] << 8;
        EXPECT_EQ(sum + complement, 0x10000u);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x7FEA, image.begin() + 0x7FF0), std::vector<uint8_t>(6, 0));
        EXPECT_TRUE(masterSystemChecksumValid(image));
    }
}

}  // namespace
