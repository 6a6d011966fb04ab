// Reading a file that outside hands named: a path from the command line or
// the settings, a list of known dumps, the learned-cartridges file, a ROM to
// verify. Such a path may name a FIFO with no writer, a device that never
// ends (/dev/zero), a socket or a folder, or a file far larger than anything
// the program means to hold; none of them may block the caller or fill its
// memory.
#pragma once

#include <QByteArray>
#include <QString>

// Reads the whole regular file at `path` into `bytes`, at most `maxBytes` of
// it. False with a message in `error` naming the path as given when:
// - it cannot be opened or read ("PATH: cannot be read: REASON");
// - it is not a regular file, for instance a FIFO, a socket, a device or a
//   folder ("PATH is not a regular file"); a FIFO is opened without waiting
//   for a writer, so the call never blocks on one;
// - it holds more than `maxBytes` bytes ("PATH is larger than N MiB", or
//   "N bytes" for a bound that is no whole number of MiB); told from its
//   size before anything is read, and from the bytes themselves for a file
//   that grows while read or that reports a smaller size than it holds.
// A symbolic link is followed to what it names. On failure `bytes` is left
// as it was. Either pointer may be null.
bool readOutsideFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);
