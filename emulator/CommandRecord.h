// The command record: one text line per command sector the dumper received,
//   <status> <word:4 hex> <busaddr:8 hex> <value:4 hex> <512 bytes as 1024 hex>
// so that tests can check every sector a client sent, byte for byte; and one
// line per DUMP.ROM read asked for,
//   read <offset:8 hex> <length:8 hex>
// so that they can check what a client read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/CommandSector.h"

namespace emu {

struct RecordLine {
    SectorStatus status = SectorStatus::Ok;
    uint16_t word = 0;
    uint32_t busAddress = 0;
    uint16_t value = 0;
    std::vector<uint8_t> sector;   // 512 bytes
};

// The line for one sector (no line end).
std::string formatRecordLine(SectorStatus status, const uint8_t *sector);
// Parses one line; false when it is not a well-formed record line.
bool parseRecordLine(const std::string &line, RecordLine &parsed);

struct RecordedRead {
    uint64_t offset = 0;
    uint64_t length = 0;
};
// The line for one DUMP.ROM read (no line end), and its parser (false when the
// line is no read line).
std::string formatReadLine(uint64_t offset, uint64_t length);
bool parseReadLine(const std::string &line, RecordedRead &parsed);

// Appends record lines to a file, flushed line by line so a reader sees each
// sector as soon as the write that carried it has returned.
class CommandRecordFile {
public:
    // Creates or empties the file; check isOpen().
    explicit CommandRecordFile(const std::string &path);
    bool isOpen() const { return file_ != nullptr; }
    void append(SectorStatus status, const uint8_t *sector);
    void appendRead(uint64_t offset, uint64_t length);

private:
    void appendLine(const std::string &line);

    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace emu
