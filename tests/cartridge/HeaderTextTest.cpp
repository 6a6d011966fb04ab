// Header text fields as shown.
#include "cartridge/HeaderText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(HeaderText, TrimsCollapsesAndEscapes)
{
    const std::pair<std::string, std::string> cases[] = {
        {""s, ""s},
        {"                "s, ""s},
        {std::string(16, '\0'), ""s},
        {"SEGA MEGA DRIVE "s, "SEGA MEGA DRIVE"s},
        {"  HARIX TEST  "s, "HARIX TEST"s},
        {"\0\0 TITLE\0\0\0"s, "TITLE"s},
        {"HARIX\0\0\0TEST"s, "HARIX TEST"s},
        {"A  \0 \0B    C"s, "A B C"s},
        {"A\tB"s, "A\\x09B"s},                               // a tab is a control byte, not a blank
        {"\n TITLE \r"s, "\\x0a TITLE \\x0d"s},              // escapes stay, so blanks beside them do too
        {"\x1b[31mRED"s, "\\x1b[31mRED"s},
        {"A\x7f"s, "A\\x7f"s},
        {"\x01"s, "\\x01"s},
        {"\x1f\x20\x21"s, "\\x1f !"s},
        {"\x83\x6e\x83\x8a\x83\x58  \x83\x65"s, "\x83\x6e\x83\x8a\x83\x58 \x83\x65"s},   // Shift-JIS stays
        {"\x80\xa0\xff"s, "\x80\xa0\xff"s},
    };
    for (const auto &[raw, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(headerText(raw), shown);
    }
}

}   // namespace
