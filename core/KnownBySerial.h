// Info's hint from the header: the entries of the console's built-in list
// whose serial (Mega Drive) or product code (Master System) the header
// carries. A hint, not a proof: homebrew and pirate cartridges reuse codes,
// so an entry whose size disagrees with what the cartridge itself shows is
// not taken; the dump's hashes decide in the end.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

#include "core/CartridgeHardware.h"

struct ConsoleProfile;
struct HeaderSummary;

struct SerialIdentification {
    // What Info logs: the entries taken, or the line that tells why those
    // found were not.
    QStringList lines;
    bool taken = false;   // some entry was taken
    // The entries taken agree on the size: it names the cartridge (the
    // first entry's title and details) and is offered (a size the console
    // lists). When they disagree, the cartridge's own size is offered.
    bool agreed = false;
    QString title;
    int size = 0;
    QVariantMap details;   // "year", "publisher"
    // Known when every entry taken names the same hardware.
    CartridgeHardware hardware;
};

// `shownSize`: the bytes the cartridge shows (its header's size, the mirror
// test); 0 when it shows none, and then no entry is refused for its size.
SerialIdentification identifyBySerial(const ConsoleProfile &console, const HeaderSummary &header, uint32_t shownSize);
