// Header text fields as shown.
#include "cartridge/HeaderText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The text in ASCII for a trace: other characters as <U+XXXX>.
std::string traced(const std::u16string &text)
{
    std::string ascii;
    for (const char16_t c : text) {
        char code[12];
        std::snprintf(code, sizeof code, "<U+%04X>", unsigned(c));
        ascii += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : std::string(code);
    }
    return ascii;
}

TEST(HeaderText, TrimsCollapsesAndEscapes)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"                ", u""},
        {std::u16string(16, u'\0'), u""},
        {u"SEGA MEGA DRIVE ", u"SEGA MEGA DRIVE"},
        {u"  HARIX TEST  ", u"HARIX TEST"},
        {std::u16string(u"\0\0 TITLE\0\0\0", 11), u"TITLE"},
        {std::u16string(u"HARIX\0\0\0TEST", 12), u"HARIX TEST"},
        {std::u16string(u"A  \0 \0B    C", 13), u"A B C"},
        {u"A\tB", u"A\\x09B"},                               // a tab is a control character, not a blank
        {u"\n TITLE \r", u"\\x0a TITLE \\x0d"},              // escapes stay, so blanks beside them do too
        {u"\x1b[31mRED", u"\\x1b[31mRED"},
        {u"A\x7f", u"A\\x7f"},
        {u"\x01", u"\\x01"},
        {u"\x1f\x20\x21", u"\\x1f !"},
        {u"A\u0085B\u009f", u"A\\x85B\\x9f"},                // C1 controls too
        {u"\u30ac\u30f3  \u30b9", u"\u30ac\u30f3 \u30b9"},   // decoded Shift-JIS stays
        {u"\u00e9\u00ff\u00a1", u"\u00e9\u00ff\u00a1"},
        // The no-break space and the full-width space are blanks like the space.
        {u"TITLE\u00a0", u"TITLE"},
        {u"\u00a0\u00a0TITLE \u00a0 ", u"TITLE"},
        {u"\u3000\u30ac\u3000\u3000\u30f3\u3000", u"\u30ac \u30f3"},
        {u"A\u3000 \u00a0\u3000B", u"A B"},
        {u"\u3000\u00a0", u""},
    };
    for (const auto &[decoded, shown] : cases) {
        SCOPED_TRACE(traced(decoded));
        EXPECT_EQ(headerText(decoded), shown);
    }
}

}   // namespace
