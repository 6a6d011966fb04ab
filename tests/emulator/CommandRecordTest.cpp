// The command record's line format, which later tests read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "emulator/CommandRecord.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

TEST(EmuCommandRecord, LineLayout)
{
    const Sector sector = busWriteSector(0xFFFF, 5);
    const std::string line = emu::formatRecordLine(emu::SectorStatus::Ok, sector.data());
    const std::string head = "ok 0613 0001fffe 0005 5a1306feff010001000500";
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.size(), std::string("ok 0613 0001fffe 0005 ").size() + 1024);
    EXPECT_EQ(line.substr(line.size() - 4), "e1d1");
}

TEST(EmuCommandRecord, RoundTripsEveryStatusAndByte)
{
    Sector odd{};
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

TEST(EmuCommandRecord, FileHoldsOneFlushedLinePerSector)
{
    char path[] = "/tmp/harix-record.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        emu::CommandRecordFile record(path);
        ASSERT_TRUE(record.isOpen());
        record.append(emu::SectorStatus::Ok, busWriteSector(0xFFFD, 0).data());
        record.append(emu::SectorStatus::Dropped, busWriteSector(0xFFFF, 3).data());
        // Readable before the record is closed.
        std::ifstream in(path);
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            emu::RecordLine parsed;
            EXPECT_TRUE(emu::parseRecordLine(line, parsed));
            ++lines;
        }
        EXPECT_EQ(lines, 2);
    }
    unlink(path);
}

}  // namespace
