// The Linux platform layer: mountinfo parsing, the system's drive queries,
// O_DIRECT reads on a file system that enforces their alignment.
#include "DeviceTestSupport.h"

#include "device/AlignedBuffer.h"
#include "device/platform/LinuxMounts.h"
#include "device/platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Files of this process may not grow past `bytes` while it lives; a write
// that would cross the limit comes back short (or fails) instead of killing
// the process with SIGXFSZ.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process and remembers the old limit and signal handler for
    // the destructor. The signal is ignored before the limit drops, so no write in between can
    // kill the process. Callers must check ok(), since a failure here is only recorded.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit changes. The hard limit stays, which lets an unprivileged process
        // raise the soft one again in the destructor.
        limited.rlim_cur = bytes;
        // If the old limit could not be read, no new one is set, because `limited` would then be
        // built from zeros.
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back only after the limit is restored, the reverse of the
        // constructor's order.
        std::signal(SIGXFSZ, handler_);
    }
    // A copy would restore the process-wide limit a second time, possibly while the original is
    // still meant to hold it down.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST(MountInfoTest, ParsesEscapedFieldsAndOptionalTags)
{
    // The first five lines are valid, with two, one or no optional tags before the lone dash, so
    // the fields after it have no fixed position. The others must be dropped: free text, no
    // separator, a device number or an id that is not numeric, and an empty line. The doubled
    // backslashes put a literal backslash and three octal digits in the text, as the kernel writes
    // them.
    const std::string text =
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "100 27 8:17 / /media/user/MY\\040DISK rw,nosuid shared:50 master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
        "101 27 0:55 / /tmp/harix\\011tab rw,nosuid - fuse.harix-emu HARIX rw,user_id=0\n"
        "102 27 0:56 / /back\\134slash rw - tmpfs tmpfs rw\n"
        "this line is not a mount\n"
        "103 27 8:18 / /no/separator rw ext4 /dev/sdb2 rw\n"
        "104 27 8:x / /bad/device rw - ext4 /dev/sdb3 rw\n"
        "x5 27 8:19 / /bad/id rw - ext4 /dev/sdb4 rw\n"
        "\n";
    const std::vector<MountEntry> mounts = parseMountInfo(text);
    // Bad lines are skipped one by one and do not make the whole parse fail.
    ASSERT_EQ(mounts.size(), 5u);

    EXPECT_EQ(mounts[0].id, 36u);
    EXPECT_EQ(mounts[1].id, 27u);
    EXPECT_EQ(mounts[4].id, 102u);
    EXPECT_EQ(mounts[0].major, 98u);
    EXPECT_EQ(mounts[0].minor, 0u);
    EXPECT_EQ(mounts[0].root, "/mnt1");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt2");
    EXPECT_EQ(mounts[0].fsType, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");

    EXPECT_EQ(mounts[2].major, 8u);
    EXPECT_EQ(mounts[2].minor, 17u);
    // Octal 040 is 32, a space. This line also carries two optional tags, so the file system type
    // below proves the search for the dash.
    EXPECT_EQ(mounts[2].mountPoint, "/media/user/MY DISK");
    EXPECT_EQ(mounts[2].fsType, "vfat");
    EXPECT_EQ(mounts[2].source, "/dev/sdb1");

    EXPECT_EQ(mounts[3].mountPoint, "/tmp/harix\ttab");
    EXPECT_EQ(mounts[3].major, 0u);
    // The type is "fuse.harix-emu", so a subtype after the dot still counts as FUSE.
    EXPECT_TRUE(isFuseMount(mounts[3]));
    EXPECT_EQ(mounts[3].source, "HARIX");

    // Octal 134 is 64 + 24 + 4 = 92, the backslash itself.
    EXPECT_EQ(mounts[4].mountPoint, "/back\\slash");
    EXPECT_FALSE(isFuseMount(mounts[4]));
}

TEST(MountInfoTest, Unescaping)
{
    EXPECT_EQ(unescapeMountField("a\\040b\\012c"), "a b\nc");
    // An escape needs three octal digits; with two at the end of the text it is kept as written,
    // and nothing past the end is read.
    EXPECT_EQ(unescapeMountField("trailing\\04"), "trailing\\04");
    // 9 is not an octal digit, so this is plain text.
    EXPECT_EQ(unescapeMountField("\\999"), "\\999");
    // Names from udev use two hexadecimal digits instead: 0x20 is 32, a space.
    EXPECT_EQ(unescapeUdevName("MY\\x20DISK"), "MY DISK");
    EXPECT_EQ(unescapeUdevName("a\\x2fb"), "a/b");
    // Neither two characters that are not hexadecimal nor a single digit at the end make an
    // escape.
    EXPECT_EQ(unescapeUdevName("\\xZZ\\x4"), "\\xZZ\\x4");
    // Bytes above 0x7F pass through untouched, which keeps UTF-8 names whole.
    EXPECT_EQ(unescapeUdevName("\xE5\x90\x8D"), "\xE5\x90\x8D");
}

TEST(LinuxDrivesTest, ThisProcessMountsParse)
{
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<MountEntry> mounts = parseMountInfo(text.str());
    ASSERT_FALSE(mounts.empty());
    EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(), [](const MountEntry &m) { return m.mountPoint == "/"; }));
}

TEST(LinuxDrivesTest, DrivesAreBlockDeviceMountsInAscendingOrder)
{
    const std::vector<std::string> drives = platform::listDrives();
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    // is_sorted accepts equal neighbours, so this adds that no drive is listed twice. Looking at
    // neighbours is enough once the list is sorted.
    EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
    // An empty list passes as well, so the test also holds in a container without block device
    // mounts.
    for (const std::string &d : drives) {
        EXPECT_TRUE(fs::is_directory(d)) << d;
        EXPECT_EQ(std::find(drives.begin(), drives.end(), "/proc"), drives.end());
    }
}

TEST(LinuxDrivesTest, QueriesOnMountsWithoutBlockDevice)
{
    EXPECT_FALSE(platform::isRemovableDrive("/proc"));
    EXPECT_FALSE(platform::isRemovableDrive("/no/such/mount"));
    // A non-empty start value tells a label left alone from one that was cleared.
    std::string label = "unchanged";
    EXPECT_FALSE(platform::driveVolumeLabel("/no/such/mount", label));
    EXPECT_EQ(label, "unchanged");
    // The mount exists, so the query succeeds and overwrites the label with nothing; for an
    // unknown mount it fails and leaves the label alone.
    EXPECT_TRUE(platform::driveVolumeLabel("/proc", label));
    EXPECT_EQ(label, "") << "no block device, not FUSE: no label";
}

TEST(LinuxDrivesTest, MountIdentityTellsMountsApart)
{
    TempFolder folder;
    const std::string root = driveMountIdentity("/");
    const std::string proc = driveMountIdentity("/proc");
    const std::string temp = driveMountIdentity(folder.drive());
    for (const std::string &identity : {root, proc, temp})
        EXPECT_EQ(identity.rfind("mount ", 0), 0u) << identity;
    EXPECT_EQ(driveMountIdentity("/"), root) << "stable across calls";
    EXPECT_EQ(driveMountIdentity(folder.drive()), temp);
    // Only these two are compared for difference: the temporary folder may well lie on the root
    // mount and share its identity.
    EXPECT_NE(root, proc);
    EXPECT_EQ(driveMountIdentity((folder.path() / "missing").u8string()), "");
    EXPECT_EQ(driveMountIdentity(""), "");
}

// A folder on the file system that holds the build: ext4 on our machines,
// which refuses O_DIRECT reads that are not aligned.
class DirectIoTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base reset clears CurrentDevice, so it must run before the drive letter is set
        // below.
        DeviceTest::SetUp();
        folder = std::make_unique<TempFolder>(fs::current_path());
        // 0x30000 bytes, or 196608, cover the reads of the tests: the longest takes 131072 from
        // the start, and the byte lane reaches up to 0xBFFF.
        image = patternBytes(0x30000);
        writeBytes(folder->path() / kDumpFileName, image);
        writeBytes(folder->path() / kDriverFileName, identityFile("HARIX-DIRECT-IO"));
        CurrentDevice.driveLetter = folder->drive();
        // A skip in SetUp keeps the test body from running, while TearDown still resets the link.
        if (!enforcesAlignment())
            GTEST_SKIP() << "the file system under " << folder->drive()
                         << " does not refuse unaligned O_DIRECT reads; alignment cannot be checked here";
    }

    // Tries a read that breaks only the rule on memory alignment: offset 0 and length 4096 are
    // fine, but the buffer starts one byte off. EINVAL means the file system enforces alignment;
    // success, or any other error, counts as not enforcing it.
    bool enforcesAlignment() const
    {
        const std::string path = (folder->path() / kDumpFileName).u8string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
        // A file system that refuses to open with O_DIRECT is no use for these tests either.
        if (fd < 0)
            return false;
        // Twice the read length, so that 4096 bytes still fit after the shift by one.
        AlignedBuffer buffer(8192);
        const ssize_t got = ::pread(fd, buffer.data() + 1, 4096, 0);
        // Saved at once, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return got < 0 && error == EINVAL;
    }

    // A pointer because the folder is created in SetUp under a chosen parent, and TempFolder can
    // be neither copied nor assigned.
    std::unique_ptr<TempFolder> folder;
    std::vector<uint8_t> image;
};

TEST_F(DirectIoTest, EveryReadOfTheLinkBypassesTheCache)
{
    // A reference, so the comparisons at the end see the counts as the reads change them; the two
    // values below are copies from before.
    platform::IoCounters &counters = platform::ioCounters();
    const uint64_t directBefore = counters.directReads;
    const uint64_t bufferedBefore = counters.bufferedReads;

    AlignedBuffer chunk(131072);
    ASSERT_EQ(readDumpFile(0, chunk.data(), 131072), 131072);
    EXPECT_EQ(0, std::memcmp(chunk.data(), image.data(), 131072));

    uint8_t small[16];
    // Offset, length and buffer are all unaligned here. 0x83FA is 506 bytes into a 512-byte
    // sector, so ten bytes run 4 into the next one and a single sector would not be enough.
    ASSERT_EQ(readDumpFile(0x83FA, small, 10), 10);
    EXPECT_EQ(0, std::memcmp(small, image.data() + 0x83FA, 10));
    ASSERT_EQ(readDriverFile(kIdentityOffset, small, 16), 16);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(small), 15), "HARIX-DIRECT-IO");

    // The spare byte makes room for starting at data() + 1, an odd address, with a full 8192 bytes
    // behind it. Offset and length are aligned, so only the memory is at fault.
    std::vector<uint8_t> unaligned(8192 + 1);
    ASSERT_EQ(readDumpFile(0x4000, unaligned.data() + 1, 8192), 8192);
    EXPECT_EQ(0, std::memcmp(unaligned.data() + 1, image.data() + 0x4000, 8192));

    std::vector<uint8_t> lane(8192);
    // Lane address 0x4000 maps to file offset 2 * 0x4000 + 1 = 0x8001, then every second byte. The
    // last one, i = 8191, is at 0x8001 + 0x3FFE = 0xBFFF.
    ASSERT_EQ(readByteLane(0x4000, lane.data(), 8192), 8192);
    for (uint32_t i = 0; i < 8192; ++i)
        ASSERT_EQ(lane[i], image[0x8001 + 2 * i]);

    EXPECT_EQ(counters.bufferedReads, bufferedBefore) << "no read fell back to the page cache";
    // One direct read for each of the five calls above: long, short, identity, unaligned buffer
    // and byte lane. A call split into several reads would also fail here.
    EXPECT_EQ(counters.directReads, directBefore + 5);
}

TEST_F(DirectIoTest, AnUnalignedOffsetFallsBackToAnUncachedBufferedRead)
{
    platform::IoCounters &counters = platform::ioCounters();
    const uint64_t bufferedBefore = counters.bufferedReads;
    AlignedBuffer buffer(1024);
    const std::string path = (folder->path() / kDumpFileName).u8string();
    // Buffer and length are aligned, so offset 100 alone forces the fallback, and the data must
    // still be right.
    ASSERT_EQ(platform::readUnbuffered(path.c_str(), buffer.data(), 1024, 100), 1024);
    EXPECT_EQ(0, std::memcmp(buffer.data(), image.data() + 100, 1024));
    EXPECT_EQ(counters.bufferedReads, bufferedBefore + 1);
}

// Runs `call` on a thread of its own. A call still blocked on `fifo` after
// 10 s fails the test; opening the FIFO from the other side then lets it go,
// so that a regression fails instead of hanging the suite.
int callWithHangGuard(const fs::path &fifo, const std::function<int()> &call)
{
    // launch::async is needed: a deferred call would not start until get(), and would then run on
    // this thread with no guard.
    std::future<int> result = std::async(std::launch::async, call);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return result.get();
    ADD_FAILURE() << "blocked on " << fifo;
    // On Linux, opening a FIFO for both reading and writing does not wait for a peer and counts as
    // both sides, so it frees an open blocked in either direction.
    const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int got = result.get();
    if (other >= 0)
        ::close(other);
    return got;
}

TEST_F(DeviceTest, DeviceFilesThatAreNotRegularFilesAreRefusedWithoutBlocking)
{
    // `fifoName` is the device file swapped for a FIFO, and `call` the operation that meets it;
    // the expected result is 0 each time.
    struct Case {
        const char *what;
        const char *fifoName;
        std::function<int(const TempFolder &)> call;
    };
    const Case cases[] = {
        {"identity read", kDriverFileName,
         [](const TempFolder &) {
             uint8_t identity[16];
             return readDriverFile(kIdentityOffset, identity, 16);
         }},
        {"discovery", kDriverFileName,
         [](const TempFolder &drive) {
             // The folder is not in any drive list, so discovery is pointed at it directly. The
             // reset at the end of each round clears this setting again.
             setFixedDrive(drive.drive());
             return findDevice("");
         }},
        {"short read", kDumpFileName,
         [](const TempFolder &) {
             uint8_t bytes[16];
             return readDumpFile(0x100, bytes, 16);
         }},
        {"long read", kDumpFileName,
         [](const TempFolder &drive) {
             AlignedBuffer block(4096);
             const std::string path = deviceFilePath(drive.drive(), kDumpFileName);
             return readAligned(path.c_str(), block.data(), 4096, 0);
         }},
        {"command without a reader", kCommandFileName, [](const TempFolder &) { return writeByteLane(0xFFFF, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder drive;
        writeBytes(drive.path() / kDriverFileName, identityFile("HARIX-FIFO"));
        writeBytes(drive.path() / kDumpFileName, patternBytes(0x10000));
        const fs::path fifo = drive.path() / c.fifoName;
        // Removes the regular file so that mkfifo finds the name free. The command file does not
        // exist yet, and removing nothing is no error.
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        CurrentDevice.driveLetter = drive.drive();
        EXPECT_EQ(callWithHangGuard(fifo, [&] { return c.call(drive); }), 0);
        reset();
    }
}

TEST_F(DeviceTest, ANonRegularCommandFileGetsNothing)
{
    TempFolder drive;
    writeBytes(drive.path() / kDriverFileName, identityFile("HARIX-FIFO"));
    const fs::path fifo = drive.path() / kCommandFileName;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened without blocking, as there is no writer yet. With a reader present, a writer's open
    // would succeed, so the refusal below has to come from the file type and not from a missing
    // peer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CurrentDevice.driveLetter = drive.drive();
    EXPECT_EQ(callWithHangGuard(fifo, [] { return writeByteLane(0xFFFF, 1); }), 0);
    uint8_t byte;
    // End of file gives 0 and an empty pipe gives -1; a positive count would mean the command was
    // written.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte reached the FIFO";
    ::close(reader);

    const uint8_t sector[512] = {};
    // /dev/null takes any write and /dev/zero fills any read, so without a check of the file type
    // both calls would report success.
    EXPECT_EQ(writeWholeFile("/dev/null", sector, 512), 0) << "a character device";
    AlignedBuffer block(4096);
    EXPECT_EQ(readAligned("/dev/zero", block.data(), 4096, 0), 0);
}

TEST_F(DeviceTest, AShortCommandWriteFails)
{
    TempFolder drive;
    // Written before the limit is set: the file has 32768 + 16 + 2032 = 34816 bytes, far more than
    // the 100 allowed afterwards.
    writeBytes(drive.path() / kDriverFileName, identityFile("HARIX-SHORT"));
    CurrentDevice.driveLetter = drive.drive();
    const std::string other = (drive.path() / "OUT.BIN").u8string();
    const uint8_t sector[512] = {};

    // Past 100 bytes the kernel cuts the write short.
    FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    // The kernel accepts 100 of the 512 bytes, and a partial write must count as a failure. The
    // next line asks the same of a real command.
    EXPECT_EQ(writeWholeFile(other.c_str(), sector, 512), 0);
    EXPECT_EQ(writeByteLane(0xFFFF, 1), 0);
}

TEST(SaveFileTest, APathNearTheSystemsLimit)
{
    // The target path is valid with a few bytes to spare; a temporary file
    // named after it would not be, nor would the path of a temporary file
    // with a name of its own beside a short target name.
    for (const std::string &name : {std::string(200, 'g') + ".md", std::string("g.md")}) {
        TempFolder folder;
        fs::path deep = folder.path();
        // `room` is what the folders between the temporary folder and the file may take, each
        // counted with its leading slash. PATH_MAX includes the final NUL, so a path of PATH_MAX -
        // 6 characters leaves 5 to spare.
        size_t room = PATH_MAX - 6 - deep.native().size() - 1 - name.size();
        // Each step adds 200 letters and a slash, 201 in total. The loop stops with `room` between
        // 56 and 256, so the last folder name has 55 to 255 letters and stays within the 255-byte
        // limit for one name.
        for (; room > 256; room -= 201)
            deep /= std::string(200, 'd');
        deep /= std::string(room - 1, 'e');
        ASSERT_TRUE(fs::create_directories(deep));
        const fs::path file = deep / name;
        ASSERT_EQ(file.native().size(), static_cast<size_t>(PATH_MAX - 6));

        const std::vector<uint8_t> data = patternBytes(5000);
        std::string error;
        ASSERT_TRUE(saveFileSafely(file.u8string(), data.data(), data.size(), &error)) << name.size() << ": " << error;
        EXPECT_EQ(readBytes(file), data);
        // The file must be alone in its folder: no temporary file may remain.
        EXPECT_EQ(folderEntries(deep), std::vector<std::string>{name});
    }
}

// A unix socket bound at `path`, left there after its descriptor is closed.
bool bindSocket(const fs::path &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, since strcpy also writes the terminating NUL.
    if (path.native().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// A twin of /dev/null (character device 1:3), made as root.
bool makeNullDevice(const fs::path &path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// lstat looks at a link itself and not at its target, so a link replaced by a regular file shows
// as a changed type. 0 means the entry is missing.
mode_t entryType(const fs::path &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Only a regular file, or a link to one, is replaced by a save: anything
// else of that name is refused by the check before a dump, by the check of
// a report's place and by the save itself, with a reason that names it, and
// stays what it was, with nothing left beside it.
TEST(SaveFileTest, OnlyARegularFileIsReplaced)
{
    struct Case {
        const char *what;
        const char *reason;   // what the refusal calls it; null: replaced
        std::function<bool(const fs::path &)> make;
    };
    // Wraps a maker so that it builds "target" in the same folder and puts a link to it at `path`.
    // The link text is relative and is resolved from the link's own folder. `make` is captured by
    // value because the outer parameter is gone by the time the inner lambda runs.
    const auto linkTo = [](std::function<bool(const fs::path &)> make) {
        return [make](const fs::path &path) {
            const fs::path target = path.parent_path() / "target";
            return make(target) && ::symlink("target", path.c_str()) == 0;
        };
    };
    const auto fifo = [](const fs::path &path) { return ::mkfifo(path.c_str(), 0600) == 0; };
    const auto regular = [](const fs::path &path) {
        writeBytes(path, {'o', 'l', 'd'});
        // A failed assertion inside writeBytes only leaves that function, so the result is checked
        // here as well.
        return fs::is_regular_file(path);
    };
    const Case cases[] = {
        {"FIFO", "it is a FIFO, not a regular file", fifo},
        {"character device", "it is a character device, not a regular file", makeNullDevice},
        {"socket", "it is a socket, not a regular file", bindSocket},
        {"folder", "it is a folder, not a regular file",
         [](const fs::path &path) { return fs::create_directory(path); }},
        {"link to a device", "it is a link to a character device, not a regular file", linkTo(makeNullDevice)},
        {"link to a FIFO", "it is a link to a FIFO, not a regular file", linkTo(fifo)},
        {"regular file", nullptr, regular},
        {"link to a regular file", nullptr, linkTo(regular)},
    };
    const std::vector<uint8_t> data = patternBytes(3000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder.path() / "game.md";
        ASSERT_TRUE(c.make(path)) << std::strerror(errno);
        const mode_t type = entryType(path);
        // Taken before the checks and the save. For the link cases it already holds "target"
        // beside "game.md".
        const std::vector<std::string> entries = folderEntries(folder.path());
        // One string per call, so a reason left by one of them cannot stand in for another's.
        std::string checked, replaceable, saved;
        const bool checkPasses = checkSaveTarget(path.u8string(), Existing::Replace, &checked);
        const bool mayReplace = checkReplaceable(path.u8string(), &replaceable);
        const bool saves = saveFileSafely(path.u8string(), data.data(), data.size(), &saved);
        if (!c.reason) {
            EXPECT_TRUE(checkPasses) << checked;
            EXPECT_TRUE(mayReplace) << replaceable;
            EXPECT_TRUE(saves) << saved;
            // Reading follows links, so for the link case this asks only that the new content is
            // reached through the path.
            EXPECT_EQ(readBytes(path), data);
            continue;
        }
        // The two checks and the save must give exactly the same text, so a refusal reads alike
        // before a dump and after it.
        const std::string reason = "cannot save to " + path.u8string() + ": " + c.reason;
        EXPECT_FALSE(checkPasses);
        EXPECT_EQ(checked, reason);
        EXPECT_FALSE(mayReplace);
        EXPECT_EQ(replaceable, reason);
        EXPECT_FALSE(saves);
        EXPECT_EQ(saved, reason);
        EXPECT_EQ(entryType(path), type) << "the " << c.what << " was replaced";
        EXPECT_EQ(folderEntries(folder.path()), entries) << "something was left beside it";
    }
}

TEST(SaveFileFailureTest, AFailedWriteKeepsTheExistingFile)
{
    TempFolder folder;
    const fs::path file = folder.path() / "game.md";
    writeBytes(file, {'o', 'l', 'd'});

    const std::vector<uint8_t> data(5000, 9);
    std::string error;
    // Starts as true, so only a save that really reports failure can satisfy the check below.
    bool saved = true;
    {
        // Files may not grow past 1000 bytes: the write of the temporary file fails.
        FileSizeLimit limit(1000);
        // The inner scope lifts the limit before the results are examined. The old file has 3
        // bytes and the new data 5000, so the 1000-byte limit is hit partway through the write.
        ASSERT_TRUE(limit.ok());
        saved = saveFileSafely(file.u8string(), data.data(), data.size(), &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("game.md"), std::string::npos) << error;
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"game.md"});
}

} // namespace
