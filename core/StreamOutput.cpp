/*
 * Sends a buffer through a descriptor in bounded chunks, moving forward only by what each write
 * reports as taken, until the whole length is out or a write fails.
 */
#include "core/StreamOutput.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool writeToStream(int fd, const uint8_t *data, size_t length, std::string *why)
{
    size_t done = 0;
    while (done < length) {
        // Windows' _write takes an unsigned int; a chunk of 1 MiB suits both.
        const size_t chunk = std::min<size_t>(length - done, size_t(1) << 20);
#ifdef _WIN32
        const int wrote = ::_write(fd, data + done, unsigned(chunk));
#else
        const ssize_t wrote = ::write(fd, data + done, chunk);
#endif
        // Nothing was taken, so `done` stays put and the same chunk is tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: retrying it could loop forever.
        if (wrote <= 0) {
            if (why)
                *why = std::string("cannot write to standard output: ") +
                       (wrote < 0 ? std::strerror(errno) : "nothing was written");
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}
