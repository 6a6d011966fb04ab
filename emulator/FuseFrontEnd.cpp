/*
 * Presents the dumper model as a small file system with one folder and three fixed files.
 * runFuseFrontEnd() gives FUSE a table of callbacks and a pointer to a Served on its own stack,
 * then blocks while the mount is in use. The path-based callbacks identify their file with
 * fileAt(), reach the model through served() where they need it, and report errors as negative
 * errno values. They take no lock, because the single-threaded loop runs them one at a time.
 * CMD.CMD alone accepts writes; the handle from emuOpen() travels in fi->fh to the write and
 * release calls.
 */
#include "emulator/FuseFrontEnd.h"

// Has to precede the include: it selects the FUSE 3 callback signatures used below.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class DeviceFile { None, Root, Driver, Dump, Command };

// Paths arrive relative to the mount's root, with a leading slash, and must match exactly:
// /dump.rom gives None.
DeviceFile fileAt(const char *path)
{
    if (std::strcmp(path, "/") == 0)
        return DeviceFile::Root;
    if (std::strcmp(path, "/H-DRIVER.DMP") == 0)
        return DeviceFile::Driver;
    if (std::strcmp(path, "/DUMP.ROM") == 0)
        return DeviceFile::Dump;
    if (std::strcmp(path, "/CMD.CMD") == 0)
        return DeviceFile::Command;
    return DeviceFile::None;
}

// Borrows the model; both must outlive the FUSE loop.
struct Served {
    emu::DumperModel *model;
    time_t mountTime;
};

// Valid only inside a FUSE callback, where the context carries the pointer given to fuse_main.
Served &served()
{
    return *static_cast<Served *>(fuse_get_context()->private_data);
}

void *emuInit(fuse_conn_info *, fuse_config *cfg)
{
    // Every read and write must reach the device, never the page cache.
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->auto_cache = 0;
    // CMD.CMD changes size behind the kernel's back; never trust old sizes.
    cfg->attr_timeout = 0;
    // The drive's names never change while it is mounted: the kernel may
    // keep them, so that each open of a device file is not a lookup first.
    // A name that is not there is asked for again every time.
    cfg->entry_timeout = 1.0;
    cfg->negative_timeout = 0;
    // FUSE takes the value returned here as the new private_data, so returning anything else would
    // break served() in every later callback.
    return fuse_get_context()->private_data;
}

int emuGetattr(const char *path, struct stat *st, fuse_file_info *)
{
    std::memset(st, 0, sizeof *st);
    st->st_uid = getuid();
    st->st_gid = getgid();
    // All three times are the moment of mounting, so they do not change while the drive is in use.
    st->st_mtime = st->st_ctime = st->st_atime = served().mountTime;
    const emu::DumperModel &model = *served().model;
    switch (fileAt(path)) {
    case DeviceFile::Root:
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    case DeviceFile::Driver:
        st->st_mode = S_IFREG | 0444;
        st->st_size = static_cast<off_t>(model.driverFileSize());
        break;
    case DeviceFile::Dump:
        st->st_mode = S_IFREG | 0444;
        st->st_size = static_cast<off_t>(model.dumpFileSize());
        break;
    case DeviceFile::Command:
        st->st_mode = S_IFREG | 0644;
        st->st_size = static_cast<off_t>(model.commandFileSize());
        break;
    case DeviceFile::None:
        return -ENOENT;
    }
    st->st_nlink = 1;
    st->st_blksize = 512;
    // st_blocks counts units of 512 bytes, rounded up: a size of 513 gives (513 + 511) / 512 = 2.
    st->st_blocks = (st->st_size + 511) / 512;
    return 0;
}

int emuReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
               fuse_readdir_flags)
{
    if (fileAt(path) != DeviceFile::Root)
        return -ENOTDIR;
    // An offset of 0 for each entry tells FUSE that the whole listing comes in one call, so the
    // offset argument can be ignored.
    for (const char *name : {".", "..", "H-DRIVER.DMP", "DUMP.ROM", "CMD.CMD"})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int emuOpen(const char *path, fuse_file_info *fi)
{
    fi->direct_io = 1;
    fi->keep_cache = 0;
    switch (fileAt(path)) {
    case DeviceFile::Driver:
    case DeviceFile::Dump:
        // O_ACCMODE isolates the access mode from the other flags; anything but read-only is
        // refused.
        return (fi->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
    case DeviceFile::Command:
        // The model learns of a truncating open here, and its handle is kept so that later writes
        // and the release can be matched to this open.
        fi->fh = served().model->openCommandFile((fi->flags & O_TRUNC) != 0);
        return 0;
    case DeviceFile::Root:
        return -EISDIR;
    case DeviceFile::None:
        break;
    }
    return -ENOENT;
}

// The drive's files are fixed; only CMD.CMD may be "created" (it always exists).
int emuCreate(const char *path, mode_t, fuse_file_info *fi)
{
    if (fileAt(path) != DeviceFile::Command)
        return -EACCES;
    // Creating a file that already exists amounts to opening it emptied, so the flag is forced
    // before emuOpen() reads it.
    fi->flags |= O_TRUNC;
    return emuOpen(path, fi);
}

int emuRead(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *)
{
    // Must come before the casts below: -1 as uint64_t would become the largest possible offset.
    if (offset < 0)
        return -EINVAL;
    emu::DumperModel &model = *served().model;
    auto *destination = reinterpret_cast<uint8_t *>(buffer);
    switch (fileAt(path)) {
    case DeviceFile::Driver:
        return static_cast<int>(model.readDriverFile(static_cast<uint64_t>(offset), destination, size));
    case DeviceFile::Command:
        return static_cast<int>(model.readCommandFile(static_cast<uint64_t>(offset), destination, size));
    case DeviceFile::Dump: {
        const emu::DumpRead read = model.readDumpFile(static_cast<uint64_t>(offset), destination, size);
        // The model only states the delay; the waiting is done here. As the loop has one thread,
        // it holds up every other request as well.
        if (read.delay.count() > 0)
            std::this_thread::sleep_for(read.delay);
        return static_cast<int>(read.result);
    }
    case DeviceFile::Root:
        return -EISDIR;
    case DeviceFile::None:
        break;
    }
    return -ENOENT;
}

int emuWrite(const char *path, const char *data, size_t size, off_t offset, fuse_file_info *fi)
{
    if (fileAt(path) != DeviceFile::Command)
        return -EACCES;
    if (offset < 0)
        return -EINVAL;
    return static_cast<int>(served().model->writeCommandFile(
        fi ? fi->fh : 0, static_cast<uint64_t>(offset), reinterpret_cast<const uint8_t *>(data), size));
}

int emuTruncate(const char *path, off_t size, fuse_file_info *)
{
    if (fileAt(path) != DeviceFile::Command)
        return -EACCES;
    if (size < 0)
        return -EINVAL;
    return served().model->truncateCommandFile(static_cast<uint64_t>(size));
}

// Accepts new times without storing them, so that tools which set them do not fail; emuGetattr()
// keeps reporting the mount time.
int emuUtimens(const char *path, const struct timespec *, fuse_file_info *)
{
    return fileAt(path) == DeviceFile::None ? -ENOENT : 0;
}

// FUSE calls this once per open, after the last descriptor for it is closed, which pairs it with
// openCommandFile().
int emuRelease(const char *path, fuse_file_info *fi)
{
    if (fileAt(path) == DeviceFile::Command)
        served().model->releaseCommandFile(fi->fh);
    return 0;
}

// Commands are carried out as they arrive: there is nothing left to flush.
int emuFlush(const char *, fuse_file_info *) { return 0; }
int emuFsync(const char *, int, fuse_file_info *) { return 0; }

int emuStatfs(const char *, struct statvfs *st)
{
    const emu::DumperModel &model = *served().model;
    std::memset(st, 0, sizeof *st);
    st->f_bsize = 1024;
    st->f_frsize = 1024;
    const uint64_t used = model.driverFileSize() + model.dumpFileSize() + model.commandFileSize();
    // Rounds up to 1024-byte blocks and adds one: 2049 bytes in use give 3 + 1 = 4. The free
    // counts stay 0 from the memset, so the drive shows no free space.
    st->f_blocks = (used + 1023) / 1024 + 1;
    st->f_files = 3;
    st->f_namemax = 255;
    return 0;
}

// fsname goes through FUSE's option list, where commas and backslashes are special.
std::string escapedOptionValue(const std::string &value)
{
    // Without the backslash a comma in the label would end the value and start a new option: A,B
    // is passed as A\,B.
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

int runFuseFrontEnd(emu::DumperModel &model, const FuseMountOptions &options)
{
    // The empty braces null every callback not assigned below, which FUSE treats as not provided.
    fuse_operations operations{};
    operations.init = emuInit;
    operations.getattr = emuGetattr;
    operations.readdir = emuReaddir;
    operations.open = emuOpen;
    operations.create = emuCreate;
    operations.read = emuRead;
    operations.write = emuWrite;
    operations.truncate = emuTruncate;
    operations.utimens = emuUtimens;
    operations.release = emuRelease;
    operations.flush = emuFlush;
    operations.fsync = emuFsync;
    operations.statfs = emuStatfs;

    // May live on the stack because fuse_main returns only when the mount has ended.
    Served state{&model, std::time(nullptr)};

    std::string mountOptions = "subtype=harix";
    if (!options.label.empty())
        mountOptions += ",fsname=" + escapedOptionValue(options.label);
    // Foreground and single-threaded: a command is carried out before the
    // next request is even looked at.
    std::vector<std::string> arguments = {options.programName, "-f", "-s", "-o", mountOptions,
                                          options.mountPoint};
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    // The closing null is not part of the count passed below, which is taken from `arguments`.
    argv.push_back(nullptr);
    return fuse_main(static_cast<int>(arguments.size()), argv.data(), &operations, &state);
}
