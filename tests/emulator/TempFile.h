// A file under /tmp for one test, removed afterwards; or, with
// TempFile::Missing, a path of a file that does not exist yet.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class TempFile {
public:
    enum Start { Empty, Missing };

    // mkstemp fills in the X's, so the pattern must be a writable array. It also creates and opens
    // the file; only the name is needed, so the descriptor is closed at once. If it fails, path_
    // stays empty and exists() answers false.
    explicit TempFile(Start start = Empty)
    {
        char pattern[] = "/tmp/harix-test.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
            path_ = pattern;
            if (start == Missing)
                unlink(path_.c_str());
        }
    }
    ~TempFile()
    {
        // The result of unlink is ignored, since a Missing file may never have been created.
        if (!path_.empty())
            unlink(path_.c_str());
    }
    // A copy would remove the same path a second time, perhaps while the other object still uses
    // it.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return path_; }
    bool exists() const { return !path_.empty() && access(path_.c_str(), F_OK) == 0; }

    bool write(const std::vector<uint8_t> &bytes) const
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }
    std::vector<uint8_t> bytes() const
    {
        // A file that cannot be opened gives an empty vector, just as an empty file does.
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
