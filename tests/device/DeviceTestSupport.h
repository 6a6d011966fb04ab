// Shared pieces of the device link tests: a temporary folder standing for a
// dumper drive, patterned file contents and a fixture that resets the link.
#pragma once

#include "device/DeviceLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// A folder made for one test and removed with everything in it afterwards.
class TempFolder {
public:
    explicit TempFolder(const fs::path &parent = fs::temp_directory_path())
    {
        static unsigned serial = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (;;) {
            path_ = parent / ("harix-device-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
            if (fs::create_directory(path_))
                break;
        }
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return path_; }
    // The folder as the device link takes a drive: a UTF-8 path.
    std::string drive() const { return path_.u8string(); }

private:
    fs::path path_;
};

// A byte that differs between neighbouring offsets and between 1 KiB blocks,
// so a read from the wrong place shows.
inline uint8_t patternByte(uint32_t offset)
{
    return static_cast<uint8_t>((offset * 31u) ^ (offset >> 8) ^ (offset >> 16) ^ 0x5Bu);
}

inline std::vector<uint8_t> patternBytes(size_t size, uint32_t salt = 0)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(patternByte(static_cast<uint32_t>(i)) + salt);
    return bytes;
}

inline void writeBytes(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::vector<uint8_t> readBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An identity file: `identity` at 0x8000, NUL-padded to 16 bytes, then 0xEE
// bytes that must never reach the identity field.
inline std::vector<uint8_t> identityFile(const std::string &identity, size_t trailing = 2032)
{
    std::vector<uint8_t> bytes(kIdentityOffset, 0);
    std::vector<uint8_t> block(kIdentityLength, 0);
    std::copy(identity.begin(), identity.end(), block.begin());
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), trailing, 0xEE);
    return bytes;
}

inline std::vector<std::string> folderEntries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every test starts and ends with no drive, no fixed folder and the system's own drive queries.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        CurrentDevice = DeviceRecord{};
        setFixedDrive("");
        resetDriveQueries();
    }
};
