// The answer to a "[y/N]" question, as one line read from the terminal.
#pragma once

#include <string_view>

// Whether `line`, as read (with its line break when the line ended there),
// says yes: "y" or "yes" in any case, with blanks around it, and then the
// line's end. Anything else is no: another word ("yy", "yes please"), an
// empty line, and a line cut off before its end (too long for the buffer it
// was read into, or input that ended without a line break).
bool answersYes(std::string_view line);
