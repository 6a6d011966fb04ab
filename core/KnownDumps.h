// Lists of known-good dumps in the Logiqx XML format (datafile, game or
// machine, rom) or in the software-list format (softwarelist, software,
// part, dataarea, rom), told apart by their root element, read with
// QXmlStreamReader and indexed by size and CRC-32, so that a dump can be
// looked up by what it hashes to.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include "core/CartridgeHardware.h"
#include "core/SoftwareList.h"

#include <vector>

class QXmlStreamReader;

// One ROM a list knows.
struct KnownDump {
    QString name;        // the game's name (its "name" attribute; else its description; else the rom's name)
    quint32 size = 0;    // bytes
    quint32 crc32 = 0;
    QByteArray sha1;     // 20 bytes, empty when the list gives none
    bool bad = false;    // the list marks it status="baddump": a known copy that is not right
    // What software lists tell besides (empty in Logiqx lists): the year,
    // the publisher, the serial as the list writes it, and the board.
    QString year;
    QString publisher;
    QString serial;
    CartridgeHardware hardware;
};

// A loaded list of known dumps, indexed by size and CRC-32.
class KnownDumpList {
public:
    // Bounds on what a list may hold: a rom above maxRomSize bytes, or more
    // than maxEntries roms, make the list malformed; a file above
    // maxFileBytes is not read at all.
    static constexpr quint32 maxRomSize = 64u * 1024 * 1024;
    static constexpr int maxEntries = 1000000;
    static constexpr qint64 maxFileBytes = 512ll * 1024 * 1024;

    // Reads a Logiqx XML file or a software list. False with a clear
    // message in `error` naming the file when it cannot be read, is not a
    // regular file (a FIFO, a device, a folder) or is larger than
    // maxFileBytes (the messages of readOutsideFile), or, with the line
    // ("FILE:LINE: what is wrong"), when it is malformed (not XML, neither a
    // datafile nor a softwarelist, a DTD that declares entities, a rom
    // without a valid size or crc, a sha1 that is not 40 hexadecimal
    // digits). A DOCTYPE that names an outside DTD is allowed and never
    // opened. A list with no rom entries is valid and empty. Roms marked
    // status="nodump" carry no hashes and are skipped; roms marked
    // status="baddump" are kept, marked bad. A software list's entries of
    // several chips are left out (see SoftwareList.h). On failure the list
    // stays as it was.
    bool load(const QString &path, QString *error);
    // The same from memory; `sourceName` stands for the file in messages
    // and in name().
    bool loadFromData(const QByteArray &xml, const QString &sourceName, QString *error);

    // The header's name (a software list: its description, else its name),
    // else the file's base name.
    QString name() const;
    QString version() const;    // the header's version, empty when it has none
    int size() const;           // entries

    // The entries of that size and CRC-32, in the list's order (several
    // games may share them). The pointers stay valid until the list is
    // loaded again or destroyed.
    QVector<const KnownDump *> find(quint32 size, quint32 crc32) const;
    // Every entry, sorted by size and CRC-32 (in the list's order within each).
    const std::vector<KnownDump> &entries() const { return m_entries; }
    // A software list's entries kept and left out; zeros for a Logiqx list.
    const SoftwareListCounts &softwareListCounts() const { return m_counts; }

private:
    bool read(QXmlStreamReader &xml, const QString &sourceName, QString *error);

    struct Range {
        int first = 0;
        int count = 0;
    };

    QString m_name;
    QString m_version;
    SoftwareListCounts m_counts;
    std::vector<KnownDump> m_entries;   // sorted by (size, CRC-32), in the list's order within each
    QHash<quint64, Range> m_index;      // (size, CRC-32) -> its entries
};

// What several lists, searched in order, know of a ROM. An entry matches
// when its size and CRC-32 do, and its SHA-1 too where the list carries one
// (and `sha1`, 20 bytes, is given). `dump` is, in this order of preference:
// - the first matching entry that is not bad;
// - else the first matching entry that is bad (dump->bad);
// - else, with sha1Differs set, the first entry whose size and CRC-32 match
//   but whose SHA-1 differs (one that is not bad before a bad one): a ROM
//   that CRC-32 alone would have taken for it;
// - else null.
// `listName` and `listVersion` name the list that holds `dump`.
struct KnownDumpMatch {
    const KnownDump *dump = nullptr;
    QString listName;
    bool sha1Differs = false;
    QString listVersion;
};
KnownDumpMatch findKnownDump(const QVector<const KnownDumpList *> &lists, quint32 size, quint32 crc32,
                             const QByteArray &sha1);

// What one list holds of a size and CRC-32 (its find()), to be weighed with
// what the lists before it hold.
struct KnownDumpCandidates {
    QVector<const KnownDump *> dumps;
    QString listName;
    QString listVersion;
};
// findKnownDump over entries already found, in the lists' order.
KnownDumpMatch pickKnownDump(const QVector<KnownDumpCandidates> &lists, const QByteArray &sha1);
