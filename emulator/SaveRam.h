// The cartridge's battery-backed save RAM: its bytes, and optionally a file
// that holds them, written through at every change so that the file is the
// RAM's whole contents at any time (a test reads it while the dumper runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class SaveRam {
public:
    SaveRam() = default;   // a cartridge without RAM
    // `size` bytes of RAM. With a `path`, the file's first `size` bytes are
    // the contents at start (past a shorter or missing file, 0xFF); the file
    // is created and at once padded to `size` bytes, bytes past that are left
    // alone. When the file cannot be used, error() says why and the RAM
    // lives in memory only. Without a path the RAM starts all 0xFF.
    SaveRam(size_t size, const std::string &path);
    ~SaveRam();
    SaveRam(SaveRam &&other) noexcept;
    SaveRam &operator=(SaveRam &&other) noexcept;
    SaveRam(const SaveRam &) = delete;
    SaveRam &operator=(const SaveRam &) = delete;

    bool present() const { return !bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    const std::string &path() const { return path_; }
    // Empty unless the file could not be opened, read or written.
    const std::string &error() const { return error_; }

    // RAM indexes wrap at the size: address lines a small chip leaves
    // unconnected mirror it. Reading a RAM that is not present gives 0xFF.
    uint8_t read(uint64_t index) const;
    // Stores the byte and writes it through to the file (one pwrite).
    void write(uint64_t index, uint8_t value);

private:
    void closeFile();

    std::vector<uint8_t> bytes_;
    std::string path_;
    std::string error_;
    int fd_ = -1;
};

}  // namespace emu
