// Parsing of /proc/self/mountinfo and of udev's escaped link names. Pure
// functions over text, so they are tested on canned bytes.
#pragma once

#include <string>
#include <vector>

struct MountEntry {
    unsigned long id = 0;     // mount ID: new for every mount, also at the same mount point
    unsigned major = 0;       // 0: no block device behind the mount (proc, tmpfs, FUSE, ...)
    unsigned minor = 0;
    std::string root;         // folder of the file system mounted here ("/" for a whole volume)
    std::string mountPoint;
    std::string fsType;       // "ext4", "vfat", "fuse.harix-emu", ...
    std::string source;       // "/dev/sdb1", or a FUSE program's fsname
};

// One entry per well-formed line, in the file's order (later entries lie on
// top of earlier ones at the same mount point). Malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(const std::string &text);

// Undoes the kernel's octal escapes ("\040" is a space).
std::string unescapeMountField(const std::string &field);

// Undoes udev's "\xNN" escapes in /dev/disk/by-label names.
std::string unescapeUdevName(const std::string &name);

// Whether the mount is served by a FUSE program ("fuse" or "fuse.NAME").
bool isFuseMount(const MountEntry &entry);
