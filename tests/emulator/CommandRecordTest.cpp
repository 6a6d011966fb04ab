// The command record's line format, which later tests read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "emulator/CommandRecord.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

// A line is the status word, three numbers taken from the sector, then the whole sector as hex.
// The numbers print most significant digit first while the bytes keep their stored order, so word
// 0613 appears as 1306 in the dump, and address 0xFFFF, doubled to 0001fffe, appears as feff0100.
TEST(EmuCommandRecord, LineLayout)
{
    const Sector sector = busWriteSector(0xFFFF, 5);
    const std::string line = emu::formatRecordLine(emu::SectorStatus::Ok, sector.data());
    const std::string head = "ok 0613 0001fffe 0005 5a1306feff010001000500";
    EXPECT_EQ(line.substr(0, head.size()), head);
    // 22 characters of prefix plus two digits for each of the 512 bytes make 1046, with no line
    // end.
    EXPECT_EQ(line.size(), std::string("ok 0613 0001fffe 0005 ").size() + 1024);
    EXPECT_EQ(line.substr(line.size() - 4), "e1d1");
}

TEST(EmuCommandRecord, RoundTripsEveryStatusAndByte)
{
    Sector odd{};
    // 37 is odd, so the 512 steps run through all 256 byte values exactly twice. Byte 0 is 11, not
    // the marker 0x5A: the formatter records the status it is given and does not judge the sector.
    for (size_t i = 0; i < odd.size(); ++i)
        odd[i] = static_cast<uint8_t>(i * 37 + 11);
    const emu::SectorStatus statuses[] = {emu::SectorStatus::Ok,      emu::SectorStatus::BadMarker,
                                          emu::SectorStatus::BadCrc,  emu::SectorStatus::Unknown,
                                          emu::SectorStatus::Dropped, emu::SectorStatus::FailedWrite};
    for (emu::SectorStatus status : statuses) {
        emu::RecordLine parsed;
        ASSERT_TRUE(emu::parseRecordLine(emu::formatRecordLine(status, odd.data()), parsed));
        EXPECT_EQ(parsed.status, status);
        EXPECT_EQ(parsed.sector, std::vector<uint8_t>(odd.begin(), odd.end()));
        EXPECT_EQ(parsed.word, odd[1] | odd[2] << 8);
        EXPECT_EQ(parsed.value, odd[9] | odd[10] << 8);
        // Bytes 3 to 6 are 7A 9F C4 E9 here, read as 0xE9C49F7A. The top byte is widened to
        // unsigned before its shift, since 0xE9 << 24 does not fit a signed int.
        EXPECT_EQ(parsed.busAddress, static_cast<uint32_t>(odd[3] | odd[4] << 8 | odd[5] << 16) |
                                         static_cast<uint32_t>(odd[6]) << 24);
    }
}

TEST(EmuCommandRecord, MalformedLinesAreRejected)
{
    const std::string good = emu::formatRecordLine(emu::SectorStatus::Ok, busWriteSector(0xFFFF, 0).data());
    emu::RecordLine parsed;
    ASSERT_TRUE(emu::parseRecordLine(good, parsed));
    const std::string bad[] = {
        "",
        "fine" + good.substr(2),                   // unknown status
        good.substr(0, good.size() - 2),            // sector cut short
        good + "00",                                // sector too long
        good + " extra",
        "ok 613 0001fffe 0000" + good.substr(20),   // word of 3 digits
        good.substr(0, good.size() - 1) + "g",      // not hex
    };
    for (const std::string &line : bad)
        EXPECT_FALSE(emu::parseRecordLine(line, parsed)) << line.substr(0, 40);
}

TEST(EmuCommandRecord, ReadLines)
{
    // Both numbers are padded to eight hex digits, and the parser holds to that width: a bare 8000
    // is refused below.
    EXPECT_EQ(emu::formatReadLine(0x8000, 0x2000), "read 00008000 00002000");
    emu::RecordedRead read;
    ASSERT_TRUE(emu::parseReadLine(emu::formatReadLine(0x4FFC00, 0x20000), read));
    EXPECT_EQ(read.offset, 0x4FFC00u);
    EXPECT_EQ(read.length, 0x20000u);
    const std::string bad[] = {
        "", "read", "read 00008000", "read 00008000 00002000 x", "reed 00008000 00002000",
        "read 8000 00002000", "read 0000800g 00002000",
    };
    for (const std::string &line : bad)
        EXPECT_FALSE(emu::parseReadLine(line, read)) << line;
}

TEST(EmuCommandRecord, FileHoldsOneFlushedLinePerSectorAndRead)
{
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char path[] = "/tmp/harix-record.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        emu::CommandRecordFile record(path);
        ASSERT_TRUE(record.isOpen());
        record.append(emu::SectorStatus::Ok, busWriteSector(0xFFFD, 0).data());
        record.appendRead(0x8000, 0x4000);
        record.append(emu::SectorStatus::Dropped, busWriteSector(0xFFFF, 3).data());
        // Readable before the record is closed; each line is one kind or the other.
        std::ifstream in(path);
        std::string line;
        int sectors = 0, reads = 0;
        while (std::getline(in, line)) {
            emu::RecordLine parsed;
            emu::RecordedRead read;
            const bool sector = emu::parseRecordLine(line, parsed);
            // The parsers must disagree on each line: if both took it or both refused it, a reader
            // could not tell a sector from a read.
            EXPECT_NE(sector, emu::parseReadLine(line, read)) << line.substr(0, 40);
            sectors += sector;
            reads += !sector;
        }
        // The record is still open here, so a line left in its buffer would be missing from these
        // counts.
        EXPECT_EQ(sectors, 2);
        EXPECT_EQ(reads, 1);
    }
    unlink(path);
}

}  // namespace
