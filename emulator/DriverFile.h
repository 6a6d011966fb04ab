// H-DRIVER.DMP: a file whose bytes at 0x8000 are the dumper's identity block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class DriverFile {
public:
    static constexpr uint32_t kIdentityOffset = 0x8000;
    static constexpr uint32_t kIdentityLength = 16;
    // Room for one 2048-byte read at the identity offset.
    static constexpr uint32_t kFileSize = kIdentityOffset + 2048;

    // The identity text is cut to 16 bytes and NUL-padded when shorter.
    explicit DriverFile(const std::string &identity);

    uint64_t fileSize() const { return bytes_.size(); }
    // Copies file bytes from `offset`, clipped at the end. Returns the count.
    size_t read(uint64_t offset, uint8_t *destination, size_t length) const;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace emu
