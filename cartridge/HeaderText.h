// A header's text field as shown to the user.
#pragma once

#include <string>

// The field trimmed of blanks (spaces and NULs) at both ends, each run of
// blanks inside collapsed to one space, control bytes (below 0x20, and 0x7F)
// written as "\xNN" (two lower-case hexadecimal digits), every other byte
// kept as it is: bytes from 0x80 up may be Shift-JIS, which the Qt layer decodes.
std::string headerText(const std::string &raw);
