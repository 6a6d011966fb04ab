/*
 * Keeps save RAM in memory and, when given a path, mirrors it to a file. The constructor starts
 * from 0xFF bytes, loads what the file holds and extends a short file; reads then come from
 * memory, while write() changes memory first and the file after it. fd_ tells whether there is a
 * file: if opening or loading fails it is -1, and the object goes on as plain memory with the
 * reason in error_.
 */
#include "emulator/SaveRam.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace emu {

namespace {

// Reads errno, so it must run before closeFile() or another call can change it.
std::string failure(const char *what, const std::string &path)
{
    return std::string("cannot ") + what + " the save RAM file " + path + ": " + std::strerror(errno);
}

}  // namespace

SaveRam::SaveRam(size_t size, const std::string &path)
    : bytes_(size, 0xFF), path_(path)
{
    if (size == 0 || path.empty())
        return;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = failure("open", path);
        return;
    }
    size_t loaded = 0;
    while (loaded < size) {
        const ssize_t got = ::pread(fd_, bytes_.data() + loaded, size - loaded, static_cast<off_t>(loaded));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = failure("read", path);
            closeFile();
            return;
        }
        // End of file: the bytes not loaded keep their 0xFF.
        if (got == 0)
            break;
        loaded += static_cast<size_t>(got);
    }
    // A shorter file is completed at once, so that it holds the whole RAM.
    size_t written = loaded;
    while (written < size) {
        const ssize_t put = ::pwrite(fd_, bytes_.data() + written, size - written, static_cast<off_t>(written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error_ = failure("write", path);
            closeFile();
            return;
        }
        written += static_cast<size_t>(put);
    }
}

SaveRam::~SaveRam()
{
    closeFile();
}

SaveRam::SaveRam(SaveRam &&other) noexcept
    : bytes_(std::move(other.bytes_)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)),
      fd_(std::exchange(other.fd_, -1))
{
}

SaveRam &SaveRam::operator=(SaveRam &&other) noexcept
{
    if (this != &other) {
        closeFile();
        bytes_ = std::move(other.bytes_);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void SaveRam::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

uint8_t SaveRam::read(uint64_t index) const
{
    // Indexes wrap: with 8192 bytes, index 8192 reads byte 0. The empty case is split off because
    // the modulo would divide by zero.
    return bytes_.empty() ? 0xFF : bytes_[static_cast<size_t>(index % bytes_.size())];
}

void SaveRam::write(uint64_t index, uint8_t value)
{
    if (bytes_.empty())
        return;
    const size_t at = static_cast<size_t>(index % bytes_.size());
    bytes_[at] = value;
    if (fd_ < 0)
        return;
    ssize_t put;
    do {
        put = ::pwrite(fd_, &value, 1, static_cast<off_t>(at));
    } while (put < 0 && errno == EINTR);
    // Keeps the first error. The file stays open, so later writes still try it.
    if (put != 1 && error_.empty())
        error_ = failure("write", path_);
}

}  // namespace emu
