/*
 * Turns mountinfo text into MountEntry records and undoes the backslash escapes in mount fields
 * and udev link names. parseMountInfo splits each line at whitespace, finds the separator, has the
 * number helpers check the IDs and only then unescapes the text fields. Nothing here keeps state
 * between calls, and bad input gives a skipped line or unchanged text, not an error.
 */
#include "device/platform/LinuxMounts.h"

#include <sstream>

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseNumber(const std::string &field, unsigned long &value)
{
    // std::stoul alone would accept leading blanks, a sign or trailing text, so only digits get
    // through; a number too large for it throws and is caught below.
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    try {
        value = std::stoul(field);
        return true;
    } catch (...) {
        return false;
    }
}

bool parseDevice(const std::string &field, unsigned &major, unsigned &minor)
{
    const size_t colon = field.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == field.size())
        return false;
    try {
        size_t used = 0;
        const unsigned long ma = std::stoul(field.substr(0, colon), &used, 10);
        // std::stoul stops at the first non-digit: "8x:1" gives used 1 but colon 2, so it is
        // refused.
        if (used != colon)
            return false;
        const unsigned long mi = std::stoul(field.substr(colon + 1), &used, 10);
        if (used != field.size() - colon - 1)
            return false;
        major = static_cast<unsigned>(ma);
        minor = static_cast<unsigned>(mi);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string unescapeMountField(const std::string &field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            // "\040" gives 0 | 4 << 3 | 0 = 32, a space. An incomplete escape is copied as it
            // stands.
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string unescapeUdevName(const std::string &name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += static_cast<char>((hexValue(name[i + 2]) << 4) | hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::vector<MountEntry> parseMountInfo(const std::string &text)
{
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        // Fields 0 to 5 are fixed, so the search for "-" starts behind them; with one optional
        // field, dash is 7 and the type is field 8.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        // Also catches a missing separator and short lines, so the indexes below stay in range.
        if (dash + 2 >= fields.size())
            continue;
        MountEntry entry;
        if (!parseNumber(fields[0], entry.id) || !parseDevice(fields[2], entry.major, entry.minor))
            continue;
        entry.root = unescapeMountField(fields[3]);
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.fsType = unescapeMountField(fields[dash + 1]);
        entry.source = unescapeMountField(fields[dash + 2]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool isFuseMount(const MountEntry &entry)
{
    // rfind at position 0 tests only the prefix; "fuseblk" does not match.
    return entry.fsType == "fuse" || entry.fsType.rfind("fuse.", 0) == 0;
}
