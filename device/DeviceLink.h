// The device link: how the client reaches the dumper. Plain C++, no Qt.
//
// The dumper is a removable drive with three files in its root:
//   H-DRIVER.DMP  identity block (16 bytes at 0x8000)
//   DUMP.ROM      the cartridge window, read unbuffered at 1024-byte aligned offsets
//   CMD.CMD       512-byte command sectors, written whole: one write carries
//                 one command or several
//
// Every function is synchronous, logs nothing and reports failure as 0 (or
// false). One device operation runs at a time in a process (the dump
// session starts none while another runs, and the dumper status look leaves
// the record alone), so the process-wide record below is used without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The dumper drive in use. Written only by discovery.
struct DeviceRecord {
    // Root of the drive that holds the device files. On Windows a drive root
    // such as "E:\"; on Linux the mount point. Empty: no drive probed (yet).
    std::string driveLetter;
    // Volume label of the last removable drive probed, NUL-terminated.
    char volumeLabel[256] = {};
    // Bytes 0..15: the device's identity block; the rest stays zero, so it
    // always reads as a text of at most 16 characters.
    char identity[256] = {};
};
// Never destroyed: a worker still stuck in a device call when the process
// ends (it is kept, not waited for) may come back and read it while the
// program's statics go.
extern DeviceRecord &CurrentDevice;

constexpr uint32_t kAlignUnit = 1024;    // unbuffered reads keep to this
constexpr uint32_t kBounceSize = 2048;   // block for reads shorter than kAlignUnit

// `n` rounded up to whole alignment units, as unbuffered reads want them.
constexpr size_t roundUpToAlignUnit(size_t n)
{
    return (n + kAlignUnit - 1) / kAlignUnit * kAlignUnit;
}
constexpr uint32_t kSectorSize = 512;    // one command sector
constexpr uint32_t kIdentityOffset = 0x8000;
constexpr uint32_t kIdentityLength = 16;

extern const char *const kDriverFileName;   // "H-DRIVER.DMP"
extern const char *const kDumpFileName;     // "DUMP.ROM"
extern const char *const kCommandFileName;  // "CMD.CMD"

// Path of a device file on the drive whose root is `drive`.
std::string deviceFilePath(const std::string &drive, const char *fileName);

// ---- Device files and raw access ----------------------------------------

// Reads `length` bytes at `offset` of the file at `path`, bypassing the system
// cache. Reads of 1024 bytes or more go straight to the destination from the
// offset as given (through a page-aligned block of the same size when the
// destination is not page-aligned); shorter reads fetch the 2048 bytes at the
// offset rounded down to 1024 and copy the requested bytes out of that block.
// Returns the bytes delivered (a long read may come back short), 0 on failure.
// Anything but a regular file (a FIFO, a device) fails at once, without blocking.
int readAligned(const char *path, uint8_t *destination, uint32_t length, uint32_t offset);
int readDriverFile(uint32_t offset, uint8_t *destination, uint32_t length);
int readDumpFile(uint32_t offset, uint8_t *destination, uint32_t length);

// Reads `length` bytes of an 8-bit cartridge from cartridge address `address`:
// cartridge byte A lies at DUMP.ROM offset 2A + 1. Returns the count of
// cartridge bytes delivered (`length`), 0 when the read failed or came back
// short; the destination is zero where nothing was delivered.
int readByteLane(uint32_t address, uint8_t *destination, uint32_t length);

// Creates or empties the file at `path` and writes `length` bytes in one
// write, synced to the device before the file is closed (the dumper must see
// a command before the next read). Anything but a regular file is refused
// before a byte is written, and a write cut short is a failure (the rest is
// never sent after it). Returns the bytes written, 0 on failure.
int writeWholeFile(const char *path, const uint8_t *data, uint32_t length);

// Saves a dump: writes `length` bytes to a temporary file in the target's
// folder, syncs it and renames it over `utf8Path` only when complete, so a
// failure leaves an existing file untouched and no temporary file behind.
// The path is UTF-8 and reaches the file system in full (wide on Windows).
// With Existing::Keep an existing file of that name is never replaced, not
// even one that appears while the dump runs: the save fails instead.
// Returns true on success; on failure `error` (if given) says why.
enum class Existing { Replace, Keep };
bool saveFileSafely(const std::string &utf8Path, const uint8_t *data, size_t length,
                    std::string *error = nullptr, Existing existing = Existing::Replace);
// Only a regular file is ever replaced by a save: saveFileSafely refuses,
// before anything has that name, a target that is a folder, a device (such
// as /dev/null or NUL), a FIFO, a pipe or a socket, or a link to one of them.
//
// Whether saveFileSafely could save to `utf8Path` now, checked before a dump
// reads for minutes: the target is nothing, a regular file or a link to one
// (not a link to nothing), its folder exists and takes a new file (a probe
// file is made and removed), and with Existing::Keep no file of that name
// exists. False with the reason in `error`; the save checks all of it again.
bool checkSaveTarget(const std::string &utf8Path, Existing existing, std::string *error = nullptr);
// Whether a save could replace what has the name `utf8Path` now: true when
// nothing, a regular file or a link to one (or to nothing) has it. False,
// with the reason in `error`, for the others above. For a file that another
// step saves beside the first one (its report).
bool checkReplaceable(const std::string &utf8Path, std::string *error = nullptr);

// ---- Discovery --------------------------------------------------------------

// Finds the dumper. `drive` is the remembered drive (CurrentDevice.driveLetter)
// to re-test, or empty to scan every candidate drive in order. A failed
// discovery leaves no drive remembered, so the next one scans again.
// Returns 1 when found (CurrentDevice then names it), 0 when not.
int findDevice(const std::string &drive);
// Tests one drive: removable, label read, identity block readable.
int probeDrive(const std::string &drive);

// What a look for the dumper saw.
struct DumperSighting {
    enum class State { NotFound, Found, InUse };
    State state = State::NotFound;
    std::string drive;      // the drive that holds the device files (Found, InUse)
    std::string label;      // its volume label, when the system could tell
    std::string identity;   // the identity block as text (Found only)
};
// Looks for the dumper where findDevice would (the fixed folder, else every
// removable drive in scan order) and reads nothing but the identity block,
// and that only while holding the drive's lock: a dumper that another holder
// has is reported InUse, unread. CurrentDevice is left alone, so a status
// display may look from a thread of its own while no operation runs.
DumperSighting lookForDumper();

// Uses the dumper whose files lie in `folder` instead of scanning (--drive).
// The folder need not be a removable drive. An empty folder restores scanning.
void setFixedDrive(const std::string &folder);

// A text that changes when another file system is mounted at `drive`'s path
// (a dumper unplugged and another drive mounted at the same folder, or a lazy
// unmount that leaves the bare folder). Empty when the system cannot tell.
// Linux: mount ID and device number; Windows: the volume's serial number.
std::string driveMountIdentity(const std::string &drive);

// What discovery asks of the system; replaceable so tests can give a drive list.
struct DriveQueries {
    // Candidate drive roots in scan order.
    std::function<std::vector<std::string>()> listDrives;
    std::function<bool(const std::string &drive)> isRemovable;
    // Volume label of the drive; false when the system could not tell.
    std::function<bool(const std::string &drive, std::string &label)> volumeLabel;
};
void setDriveQueries(const DriveQueries &queries);
void resetDriveQueries();   // back to the platform's own

// ---- Command sectors and checksums -----------------------------------------

constexpr uint16_t CMD_BUS_WRITE = 0x0613;

// Seals each 512-byte sector of `buffer` (marker 'Z' at byte 0, CRC-16/XMODEM
// of bytes 0..509 stored high byte first at 510) and writes them all to
// CMD.CMD in one write, as writeWholeFile does. A missing CMD.CMD is created
// only where H-DRIVER.DMP is a regular file beside it: otherwise the folder is
// no longer the dumper. Returns the bytes written, 0 on failure.
int sendCommandSectors(uint8_t *buffer, uint32_t length);
// One CMD_BUS_WRITE sector: writes the low 16 bits of `value` at cartridge
// address `address` (bus address 2 * address). Returns sendCommandSectors'.
int writeByteLane(uint32_t address, int value);
// One CMD_BUS_WRITE sector of a 16-bit cartridge (Mega Drive): writes the
// 16-bit `value` at the even byte address `byteAddress` (bus address
// `byteAddress`, the cartridge's word address half of it). Returns
// sendCommandSectors'.
int writeBusWord(uint32_t byteAddress, uint16_t value);
// Several such writes in one write of CMD.CMD, one sector each, carried out
// in their order: `values[i]` at the even byte address `byteAddresses[i]`.
// Returns sendCommandSectors' (512 bytes a write), 0 for none.
int writeBusWords(const uint32_t *byteAddresses, const uint16_t *values, size_t count);

uint16_t calcCrc16(const uint8_t *data, size_t length);   // CRC-16/XMODEM
uint32_t calcCrc32(const uint8_t *data, size_t length);   // CRC-32 (IEEE, zlib's); 0 for no bytes
// The CRC-32 of bytes that follow those whose CRC-32 is `crc` (0 to begin).
uint32_t continueCrc32(uint32_t crc, const uint8_t *data, size_t length);
