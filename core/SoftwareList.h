// Software lists (MAME's hash files: <softwarelist>, <software>, <part>,
// <dataarea>, <rom>) as lists of known dumps. Only an entry whose ROM is one
// chip read as it is has a CRC-32 and SHA-1 of the whole image a dumper
// reads; entries of several chips (or of one chip loaded swapped) are left
// out and counted. Each entry kept carries its description (its name), year,
// publisher, serial and board: the mapper and the save memory.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "core/CartridgeHardware.h"

class QXmlStreamReader;
struct KnownDump;

// How many entries of a software list were kept, and why the others were not.
struct SoftwareListCounts {
    int entries = 0;       // <software> elements
    int kept = 0;          // one chip, read as it is: one image, hashed whole
    int severalChips = 0;  // several roms make the image: the list hashes no whole image
    int loadedOtherwise = 0;   // one rom loaded swapped, interleaved or at an offset
    int noDump = 0;        // no ROM image at all (status="nodump")
};

// Reads the rest of a software list; `xml` stands on its root element. The
// entries kept are appended to `entries` (name: the description), the
// list's description (else its name) goes to `listName`. False with `what`
// (no file, no line) when an entry's rom is malformed or there are more than
// KnownDumpList::maxEntries; the reader's own errors are left to the caller.
bool readSoftwareList(QXmlStreamReader &xml, std::vector<KnownDump> *entries, QString *listName, QString *what,
                      SoftwareListCounts *counts = nullptr);

// What a software list entry's board is. `slot`: its "slot" feature;
// `saveArea` and `saveAreaSize`: its "sram", "ram" or "fram" data area and
// the size the list gives (0 when none); `sixteenBit`: its ROM area is 16
// bits wide (the Mega Drive's bus, where an 8-bit save spans twice its bytes
// and a cartridge without a mapper is read linearly); `chips`: the values of
// its other features, which name an EEPROM's chip where the list knows it.
CartridgeHardware boardHardware(const QString &slot, const QString &saveArea, quint32 saveAreaSize, bool sixteenBit,
                                const QStringList &chips);

// The keys a serial or product code is looked up by: each comma-separated
// code of `serial`, without what stands in brackets, as its letters, a dash
// and its number without leading zeros ("MK-1079-50" and "GM MK-1079 -00"
// give "MK-1079"; "7008" gives "7008"). A two-letter product type before a
// space ("GM ", "AI ") is no part of the code. Codes of other shapes
// ("027.420", "GB94001JG") and a code of zeros give no key.
QStringList serialKeys(const QString &serial);
