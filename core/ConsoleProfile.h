// What the client knows of one console, in one place: its names, its files,
// its ROM sizes, how its cartridges identify themselves, its header and
// checksum, its built-in table and its workers. Each console's folder
// registers its profile; the session and both front ends reach the consoles
// only through these.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/CartridgeHeader.h"
#include "core/OptionTables.h"
#include "core/ReadSettling.h"
#include "core/SaveType.h"
#include "core/Verdict.h"

class BuiltInKnownDumps;
class CartridgeMapper;
struct CartridgeHardware;
class DumpWorker;
class InfoWorker;
class MapperPort;
class SaveRamWorker;

// A mapper the console's cartridges use.
struct MapperOption {
    QString key;    // "ssf2": harix-dump --mapper, the report
    QString name;   // "Sega 315-5779": the log
    std::unique_ptr<CartridgeMapper> (*make)(MapperPort &port) = nullptr;
};

// A built-in table's row that knows a cartridge by its identification key.
struct TableHit {
    QString title;
    uint32_t size = 0;     // bytes; a row gives a size or is no hit
    QStringList lines;     // how Info shows the row
    // What else the row tells ("year", "publisher"), as the JSON shows it.
    QVariantMap details;
};

struct ConsoleProfile {
    int order = 0;               // place in the selector and in listings
    QString key;                 // "md": command line, learned rows
    QString name;                // "MD": selector and messages
    QString fullName;            // "Mega Drive": reports
    QString iconPath;            // the selector's image resource
    QStringList extensions;      // without dots; the first is a dump's own
    QString dialogFilter;        // the save dialog's filter
    const OptionRow *romSizes = nullptr;   // the ROM sizes the panel lists
    // The panel's other lists; null where the console's cartridges have
    // nothing to choose. MMC types (each row's value is the index of its
    // mapper in `mappers`); save types (SaveType values; none: the
    // console's save RAM is all it has); save sizes in bytes (0: what the
    // cartridge tells).
    const OptionRow *mmcTypes = nullptr;
    const OptionRow *ramTypes = nullptr;
    const OptionRow *ramSizes = nullptr;
    // What an identified cartridge keeps its save in, as the panel and a
    // save operation take it. Null: nothing known beyond the list's size.
    SaveChoice (*saveOfHardware)(const CartridgeHardware &hardware) = nullptr;
    // What each of those lists is for, as the panel's tool tips say it.
    QString mmcTypeHint;
    QString ramTypeHint;
    QString ramSizeHint;
    uint32_t identifyLength = 8192;        // bytes whose CRC-32 is the key
    CartridgeBus bus = CartridgeBus::SixteenBit;   // how bytes travel: names the line at fault

    // The cartridge's own header from the first `length` bytes of a ROM.
    HeaderSummary (*readHeader)(const uint8_t *rom, size_t length) = nullptr;
    // The header block's lines that name the cartridge (title, serial).
    QStringList (*headerNameLines)(const HeaderSummary &header) = nullptr;
    // A whole dump against its header's checksum.
    ChecksumCheck (*checkChecksum)(const uint8_t *rom, size_t length) = nullptr;
    // How Info names a cartridge that an earlier verified dump taught.
    QStringList (*learnedLines)(const QString &shownName, uint32_t size) = nullptr;
    // The built-in table by identification key.
    std::optional<TableHit> (*findInTable)(uint32_t key) = nullptr;
    // The built-in table by whole image, where its rows carry whole-image
    // CRCs; empty otherwise.
    BuiltInLookup wholeImageLookup;
    // The console's built-in list of known dumps (its software list).
    const BuiltInKnownDumps *knownDumps = nullptr;

    // The mappers its cartridges use; the first is the plain one, taken
    // where the cartridge asks for no other.
    QVector<MapperOption> mappers;
    // The key of the mapper the cartridge's own bytes ask for, read through
    // `port` without any paging command; empty for the plain one.
    QString (*mapperAsked)(MapperPort &port) = nullptr;

    // The console's workers, each made for this profile (makeWorkerOf below).
    std::unique_ptr<InfoWorker> (*makeInfoWorker)(const ConsoleProfile &profile) = nullptr;
    std::unique_ptr<DumpWorker> (*makeDumpWorker)(const ConsoleProfile &profile) = nullptr;
    std::unique_ptr<SaveRamWorker> (*makeSaveRamWorker)(const ConsoleProfile &profile) = nullptr;

    int32_t largestRomSize() const { return largestOption(romSizes); }
    bool offersRomSize(int32_t size) const { return hasOption(romSizes, size); }
    QString dumpExtension() const { return extensions.value(0); }
    // The mapper of that key; null when the console has none of that name.
    const MapperOption *mapperOption(const QString &mapperKey) const;
    // The index in `mappers` of the mapper of that key (CartridgeHardware's
    // names are the keys); -1 when none.
    int mapperIndex(const QString &mapperKey) const;
};

// The session names a console by its profile in its signals.
Q_DECLARE_METATYPE(const ConsoleProfile *)

// A profile's worker factory: `Worker`, made for the profile, handed out as
// its `Base` (InfoWorker, DumpWorker or SaveRamWorker). Used where Worker is
// a complete type, in the console's own folder.
template <class Base, class Worker>
std::unique_ptr<Base> makeWorkerOf(const ConsoleProfile &profile)
{
    return std::unique_ptr<Base>(new Worker(profile));
}

// Called by each console's folder (through registerConsoles()); a second
// profile of the same key is ignored.
void registerConsoleProfile(const ConsoleProfile *profile);

// Every registered console, in order.
QVector<const ConsoleProfile *> consoleProfiles();
// The console of that key ("md") or name ("MD"), or of a file's extension;
// null when none is registered.
const ConsoleProfile *consoleProfileByKey(const QString &key);
const ConsoleProfile *consoleProfileByName(const QString &name);
const ConsoleProfile *consoleProfileForFile(const QString &path);
