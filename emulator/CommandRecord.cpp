/*
 * Turns command sectors and dump reads into single text lines, parses such lines back, and appends
 * them to a file. Both directions share fixed-width hex fields separated by blanks, so a formatted
 * line parses back to the same values as long as each fits its field. The fields of a sector line
 * are taken from the sector's own bytes, so they repeat part of what the long run of hex digits
 * holds.
 */
#include "emulator/CommandRecord.h"

#include <sstream>

namespace emu {
namespace {

const char kHexDigits[] = "0123456789abcdef";

// Works from the highest nibble down: 0x613 with 4 digits starts at shift 12 and gives 0613. Bits
// above the chosen width are left out.
void appendHex(std::string &out, uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0xF];
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The exact width is demanded, so a sign, a 0x prefix or a missing leading zero fails. After a bad
// digit `value` holds only the digits before it, so use it only on true.
bool parseHex(const std::string &text, size_t digits, uint64_t &value)
{
    if (text.size() != digits)
        return false;
    value = 0;
    for (char c : text) {
        const int digit = hexValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return true;
}

}  // namespace

std::string formatRecordLine(SectorStatus status, const uint8_t *sector)
{
    const DecodedSector fields = sectorFields(sector);
    std::string line;
    // 32 covers the text before the sector bytes: the longest status, failed-write, has 12
    // characters, the three fields 16 digits, and there are four spaces.
    line.reserve(32 + 2 * kCommandSectorSize);
    line += statusName(status);
    line += ' ';
    appendHex(line, fields.word, 4);
    line += ' ';
    appendHex(line, fields.busAddress, 8);
    line += ' ';
    appendHex(line, fields.value, 4);
    line += ' ';
    for (size_t i = 0; i < kCommandSectorSize; ++i)
        appendHex(line, sector[i], 2);
    return line;
}

bool parseRecordLine(const std::string &line, RecordLine &parsed)
{
    std::istringstream in(line);
    std::string status, word, address, value, bytes, extra;
    // The read into `extra` has to fail: a sixth word makes the line malformed.
    if (!(in >> status >> word >> address >> value >> bytes) || (in >> extra))
        return false;
    uint64_t number = 0;
    if (!statusFromName(status, parsed.status))
        return false;
    if (!parseHex(word, 4, number))
        return false;
    parsed.word = static_cast<uint16_t>(number);
    if (!parseHex(address, 8, number))
        return false;
    parsed.busAddress = static_cast<uint32_t>(number);
    if (!parseHex(value, 4, number))
        return false;
    parsed.value = static_cast<uint16_t>(number);
    // Checked before the loop, so that each substr below yields exactly two characters.
    if (bytes.size() != 2 * kCommandSectorSize)
        return false;
    parsed.sector.assign(kCommandSectorSize, 0);
    for (size_t i = 0; i < kCommandSectorSize; ++i) {
        if (!parseHex(bytes.substr(2 * i, 2), 2, number))
            return false;
        parsed.sector[i] = static_cast<uint8_t>(number);
    }
    return true;
}

std::string formatReadLine(uint64_t offset, uint64_t length)
{
    std::string line = "read ";
    appendHex(line, offset, 8);
    line += ' ';
    appendHex(line, length, 8);
    return line;
}

bool parseReadLine(const std::string &line, RecordedRead &parsed)
{
    std::istringstream in(line);
    std::string kind, offset, length, extra;
    if (!(in >> kind >> offset >> length) || (in >> extra) || kind != "read")
        return false;
    return parseHex(offset, 8, parsed.offset) && parseHex(length, 8, parsed.length);
}

CommandRecordFile::CommandRecordFile(const std::string &path) : file_(std::fopen(path.c_str(), "w"))
{
}

void CommandRecordFile::append(SectorStatus status, const uint8_t *sector)
{
    appendLine(formatRecordLine(status, sector));
}

void CommandRecordFile::appendRead(uint64_t offset, uint64_t length)
{
    appendLine(formatReadLine(offset, length));
}

void CommandRecordFile::appendLine(const std::string &line)
{
    // A file that could not be opened leaves file_ null; lines are then dropped without a report.
    if (!file_)
        return;
    const std::string ended = line + '\n';
    std::fwrite(ended.data(), 1, ended.size(), file_.get());
    std::fflush(file_.get());
}

}  // namespace emu
