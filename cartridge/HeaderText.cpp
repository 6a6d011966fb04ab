#include "cartridge/HeaderText.h"

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\0';
}

}   // namespace

std::string headerText(const std::string &raw)
{
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(raw.size());
    bool blankPending = false;
    for (const char ch : raw) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (isBlank(c)) {
            // A run of blanks becomes one space, written only when more text follows.
            blankPending = !shown.empty();
            continue;
        }
        if (blankPending) {
            shown += ' ';
            blankPending = false;
        }
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0x0F];
        } else {
            shown += ch;
        }
    }
    return shown;
}
