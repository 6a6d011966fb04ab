// A run's bytes written to an open descriptor (standard output, say)
// instead of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes all `length` bytes to `fd`, going on after a write cut short or
// interrupted. False, with the system's reason in `why`, when a write fails
// (a reader that went away, a full disk): the bytes written by then are all
// the reader gets, and the run must not count as saved.
bool writeToStream(int fd, const uint8_t *data, size_t length, std::string *why);
