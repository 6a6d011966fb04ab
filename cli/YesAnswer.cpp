/*
 * Requires and removes the line break, strips blanks from both ends and compares the rest with
 * each accepted word, ignoring ASCII case.
 */
#include "cli/YesAnswer.h"

namespace {
bool isBlank(char c)
{
    // '\r' counts as a blank so that "yes\r\n" is still a yes.
    return c == ' ' || c == '\t' || c == '\r';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}   // namespace

bool answersYes(std::string_view line)
{
    if (line.empty() || line.back() != '\n')
        return false;
    line.remove_suffix(1);
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    for (const std::string_view yes : {std::string_view("y"), std::string_view("yes")}) {
        // Equal lengths keep line[i] within range.
        bool same = line.size() == yes.size();
        for (size_t i = 0; same && i < yes.size(); ++i)
            same = lowerAscii(line[i]) == yes[i];
        if (same)
            return true;
    }
    return false;
}
