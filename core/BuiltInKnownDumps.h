// The lists of known dumps built into the programs: each console's software
// list, turned into a constant table when the programs are built (from the
// data files in data/known/, see cmake/KnownDumpsTable.cmake), sorted by
// size and CRC-32. Nothing is read or indexed at start-up: a lookup searches
// the table where it lies.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

struct KnownDump;

// One row as the build writes it.
struct BuiltInDump {
    uint32_t size;            // bytes
    uint32_t crc32;
    uint8_t bad;              // 1: the list marks the dump status="baddump"
    uint32_t saveSize;        // bytes of save memory; 0: none, or not known
    const char *sha1;         // 40 lower-case hexadecimal digits, or ""
    const char *serialKeys;   // serialKeys() of the serial, separated by spaces
    const char *description;  // UTF-8, as all texts
    const char *year;
    const char *publisher;
    const char *serial;       // as the list writes it
    const char *slot;         // the list's board ("rom_sram"), or ""
    const char *mapper;       // CartridgeHardware::mapper
    const char *saveType;     // saveTypeName()
};

class BuiltInKnownDumps {
public:
    constexpr BuiltInKnownDumps(const char *version, const BuiltInDump *rows, size_t count)
        : version_(version), rows_(rows), count_(count)
    {
    }

    // "built-in: software list 0.251": how verdicts name the list.
    QString name() const;
    // The software list's version, "0.251".
    QString version() const;
    size_t size() const { return count_; }
    // The rows, in the table's order (by size and CRC-32).
    const BuiltInDump *begin() const { return rows_; }
    const BuiltInDump *end() const { return rows_ + count_; }

    // The entries of that size and CRC-32, in the list's order.
    std::vector<KnownDump> find(uint32_t size, uint32_t crc32) const;
    // The entries whose serial gives one of `keys` (see serialKeys()), in
    // the table's order.
    std::vector<KnownDump> findBySerial(const QStringList &keys) const;

    static KnownDump knownDump(const BuiltInDump &row);

private:
    const char *version_;
    const BuiltInDump *rows_;
    size_t count_;
};
