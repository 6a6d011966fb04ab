// The floor of a dump: only the work that no client can avoid, in raw system
// calls. The same device I/O as the client's workers (each device access
// opens its file, makes one transfer and closes it), the same safe save
// (temporary file, fsync, rename, folder sync) and zlib's CRC-32 of the
// image. Prints "seconds <time of the work>" and "crc <hex>", then a
// comment line with the time of each step. A Mega Drive ROM above the 4 MiB
// bus is read as the Sega 315-5779 shows it: each page from 8 on selected
// into slot 7 (0xA130FF) by one command, then read there; slot 7 is given
// page 7 back at the end.
//
//   harix-bench-floor md|sms MOUNT_POINT ROM_SIZE OUTPUT_FILE
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr uint32_t kMdChunk = 128 * 1024;
constexpr uint32_t kSmsWindow = 16 * 1024;
constexpr uint32_t kSmsLaneRead = 2 * kSmsWindow;   // both byte lanes travel
constexpr uint32_t kSmsBankWindowOffset = 2 * 0x4000;
constexpr uint32_t kSmsPagingBusAddress = 2 * 0xFFFF;
constexpr uint32_t kMdBus = 4 * 1024 * 1024;
constexpr uint32_t kMdPage = 512 * 1024;
constexpr uint32_t kMdSlot7BusAddress = 0xA130FE;   // the word holding 0xA130FF

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool closeNow()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

struct AlignedMemory {
    uint8_t *data = nullptr;
    explicit AlignedMemory(size_t size)
    {
        data = static_cast<uint8_t *>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096));
    }
    ~AlignedMemory() { std::free(data); }
    AlignedMemory(const AlignedMemory &) = delete;
    AlignedMemory &operator=(const AlignedMemory &) = delete;
};

bool directRead(const std::string &path, uint8_t *into, uint32_t length, uint32_t offset)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    return fd.get() >= 0 && ::pread(fd.get(), into, length, offset) == static_cast<ssize_t>(length);
}

std::array<uint16_t, 256> crc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1;
        table[i] = static_cast<uint16_t>(v);
    }
    return table;
}

// A bus write of `value` at `busAddress` (a paging register), sealed with
// marker and CRC-16/XMODEM.
void makePagingSector(uint8_t *sector, uint32_t busAddress, uint32_t value, const std::array<uint16_t, 256> &table)
{
    std::memset(sector, 0, 512);
    sector[0] = 'Z';
    sector[1] = 0x13;
    sector[2] = 0x06;
    for (int i = 0; i < 4; ++i)
        sector[3 + i] = static_cast<uint8_t>(busAddress >> (8 * i));
    sector[7] = 1;
    sector[9] = static_cast<uint8_t>(value);
    sector[10] = static_cast<uint8_t>(value >> 8);
    uint16_t crc = 0;
    for (int i = 0; i < 510; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ sector[i]) & 0xFF]);
    sector[510] = static_cast<uint8_t>(crc >> 8);
    sector[511] = static_cast<uint8_t>(crc);
}

bool sendCommand(const std::string &path, const uint8_t *sector)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return fd.get() >= 0 && ::write(fd.get(), sector, 512) == 512 && ::fdatasync(fd.get()) == 0 &&
           fd.closeNow();
}

bool dumpMegaDrive(const std::string &mount, uint8_t *image, uint32_t size)
{
    const std::string dump = mount + "/DUMP.ROM";
    const std::string command = mount + "/CMD.CMD";
    const auto table = crc16Table();
    alignas(8) uint8_t sector[512];
    for (uint32_t offset = 0; offset < size; offset += kMdChunk) {
        uint32_t at = offset;
        if (offset >= kMdBus) {
            at = 7 * kMdPage + offset % kMdPage;
            if (offset % kMdPage == 0) {
                makePagingSector(sector, kMdSlot7BusAddress, offset / kMdPage, table);
                if (!sendCommand(command, sector))
                    return false;
            }
        }
        if (!directRead(dump, image + offset, kMdChunk, at))
            return false;
    }
    // Slot 7 shows page 7 again, so that the next reader finds the
    // cartridge as it powers up.
    if (size > kMdBus) {
        makePagingSector(sector, kMdSlot7BusAddress, 7, table);
        return sendCommand(command, sector);
    }
    return true;
}

bool dumpMasterSystem(const std::string &mount, uint8_t *image, uint32_t size)
{
    const std::string dump = mount + "/DUMP.ROM";
    const std::string command = mount + "/CMD.CMD";
    const auto table = crc16Table();
    AlignedMemory lanes(kSmsLaneRead);
    alignas(8) uint8_t sector[512];
    if (!lanes.data)
        return false;
    for (uint32_t bank = 0; bank < size / kSmsWindow; ++bank) {
        makePagingSector(sector, kSmsPagingBusAddress, bank, table);
        if (!sendCommand(command, sector) || !directRead(dump, lanes.data, kSmsLaneRead, kSmsBankWindowOffset))
            return false;
        uint8_t *out = image + bank * kSmsWindow;
        for (uint32_t i = 0; i < kSmsWindow; ++i)
            out[i] = lanes.data[2 * i + 1];
    }
    return true;
}

bool saveSafely(const std::string &target, const uint8_t *data, size_t length)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string temporary = folder + "/.floor-" + std::to_string(::getpid()) + ".part";
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return false;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd.get(), data + done, length - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0 || !fd.closeNow() || ::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() >= 0 && ::fsync(dir.get()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "md") != 0 && std::strcmp(argv[1], "sms") != 0)) {
        std::fprintf(stderr, "usage: %s md|sms MOUNT_POINT ROM_SIZE OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    const bool md = std::strcmp(argv[1], "md") == 0;
    const std::string mount = argv[2];
    const uint32_t size = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    const std::string output = argv[4];
    const uint32_t unit = md ? kMdChunk : kSmsWindow;
    if (size == 0 || size % unit != 0 || (!md && size <= 3 * kSmsWindow)) {
        std::fprintf(stderr, "ROM size must be a whole number of %u-byte %s\n", unit,
                     md ? "chunks" : "banks above 48 KiB");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    AlignedMemory image(size);
    if (!image.data)
        return 1;
    const bool read = md ? dumpMegaDrive(mount, image.data, size) : dumpMasterSystem(mount, image.data, size);
    if (!read) {
        std::fprintf(stderr, "device I/O failed: %s\n", std::strerror(errno));
        return 1;
    }
    // Saved first, then checked: the client's order.
    const auto readDone = std::chrono::steady_clock::now();
    if (!saveSafely(output, image.data, size)) {
        std::fprintf(stderr, "saving %s failed: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    const auto saveDone = std::chrono::steady_clock::now();
    const uLong crc = crc32_z(0, image.data, size);
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto span) { return std::chrono::duration<double, std::milli>(span).count(); };
    std::printf("seconds %.6f\ncrc %lx\n", ms(end - start) / 1e3, static_cast<unsigned long>(crc));
    std::printf("# read %.2f ms, save %.2f ms, crc %.2f ms\n", ms(readDone - start), ms(saveDone - readDone),
                ms(end - saveDone));
    return 0;
}
