// A header's text field as shown to the user.
#pragma once

#include <string>

// The field after its bytes were decoded to UTF-16 (Latin-1, or Shift-JIS for
// the Mega Drive's domestic title): trimmed of blanks at both ends, each run of
// blanks inside collapsed to one space, control characters (U+0000-U+001F and
// U+007F-U+009F, blanks aside) written as "\xNN" (two lower-case hexadecimal
// digits), every other character kept. Blanks are NUL, the space, the
// no-break space U+00A0 and the full-width space U+3000: working on decoded
// text lets a Shift-JIS 0x81 0x40 count as the blank it is, where its bytes
// alone would not.
std::u16string headerText(const std::u16string &decoded);
