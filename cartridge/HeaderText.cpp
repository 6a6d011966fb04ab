/*
 * Walks the decoded field once, holding blanks back until more text follows and escaping control
 * characters.
 */
#include "cartridge/HeaderText.h"

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\0' || c == u'\u00A0' || c == u'\u3000';
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}   // namespace

std::u16string headerText(const std::u16string &decoded)
{
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string shown;
    shown.reserve(decoded.size());
    bool blankPending = false;
    for (const char16_t c : decoded) {
        // Tested before isControl(), which would otherwise have NUL written as \x00.
        if (isBlank(c)) {
            // A run of blanks becomes one space, written only when more text follows.
            blankPending = !shown.empty();
            continue;
        }
        if (blankPending) {
            shown += u' ';
            blankPending = false;
        }
        if (isControl(c)) {
            shown += u"\\x";
            // Control characters end at 0x9F, so two digits are enough: 0x1B is written as \x1b.
            shown += kHex[c >> 4];
            shown += kHex[c & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}
