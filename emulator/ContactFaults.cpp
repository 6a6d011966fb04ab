/*
 * Alters bytes already read from a cartridge window the way bad contacts would, and holds the
 * seeded random source that decides when. The settings are checked once, at construction, and an
 * error there keeps the faults off. After that, apply works on the buffer in place, asking the
 * window for another byte only when an address line drops. The random state carries over between
 * reads, so a repeatable run needs the same reads in the same order as well as the same seed.
 */
#include "emulator/ContactFaults.h"

#include <utility>

namespace emu {

uint64_t SplitMix64::next()
{
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool SplitMix64::chance(double p)
{
    // Shifting out 11 of 64 bits leaves 53, as many as a double holds exactly, so the scaled
    // number cannot round up to 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53 < p;
}

int dataLineCount(Console console)
{
    return console == Console::MegaDrive ? 16 : 8;
}

int lowestAddressLine(Console console)
{
    // The 68000 has no A0: its two byte lanes stand for it.
    return console == Console::MegaDrive ? 1 : 0;
}

int highestAddressLine(Console console)
{
    return console == Console::MegaDrive ? 23 : 13;
}

std::string contactFaultsError(Console console, const ContactFaultSettings &settings)
{
    const bool md = console == Console::MegaDrive;
    const std::string bus = md ? "the Mega Drive" : "the Master System";
    const std::string dataLines = md ? "D0-D15" : "D0-D7";
    const std::string addressLines = md ? "A1-A23" : "A0-A13";
    // Any negative number means no line, not just -1.
    auto dataLineOk = [console](int line) { return line < 0 || line < dataLineCount(console); };
    if (!dataLineOk(settings.flakyDataLine))
        return "--flaky-bit: " + bus + " has data lines " + dataLines + ", not D" +
               std::to_string(settings.flakyDataLine);
    if (!dataLineOk(settings.stuckDataLine))
        return "--stuck-bit: " + bus + " has data lines " + dataLines + ", not D" +
               std::to_string(settings.stuckDataLine);
    if (settings.flakyAddressLine >= 0 && (settings.flakyAddressLine < lowestAddressLine(console) ||
                                           settings.flakyAddressLine > highestAddressLine(console)))
        return "--flaky-addr: " + bus + " has address lines " + addressLines + ", not A" +
               std::to_string(settings.flakyAddressLine);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(settings.flakyRate >= 0.0 && settings.flakyRate <= 1.0))
        return "--flaky-rate takes a probability from 0 to 1, not " + std::to_string(settings.flakyRate);
    if (settings.stuckDataLine >= 0 && settings.stuckLevel != 0 && settings.stuckLevel != 1)
        return "--stuck-bit: a line is stuck at 0 or 1, not " + std::to_string(settings.stuckLevel);
    return std::string();
}

uint8_t dataLineMask(Console console, uint64_t fileOffset, int line)
{
    if (line < 0 || line >= dataLineCount(console))
        return 0;
    const bool odd = (fileOffset & 1) != 0;
    if (console == Console::MasterSystem)
        return odd ? static_cast<uint8_t>(1u << line) : 0;
    if (line >= 8)
        return odd ? 0 : static_cast<uint8_t>(1u << (line - 8));
    return odd ? static_cast<uint8_t>(1u << line) : 0;
}

// Members are initialised in the order the class declares them. error_ and random_ read settings_,
// so it must stay declared before both.
ContactFaults::ContactFaults(Console console, ContactFaultSettings settings)
    : console_(console), settings_(std::move(settings)), error_(contactFaultsError(console_, settings_)),
      random_(settings_.seed)
{
}

bool ContactFaults::active() const
{
    if (!error_.empty())
        return false;
    const bool flaky = settings_.flakyDataLine >= 0 || settings_.flakyAddressLine >= 0;
    // A flaky line at rate 0 never acts and does not count; a stuck line needs no rate.
    return settings_.stuckDataLine >= 0 || (flaky && settings_.flakyRate > 0.0);
}

void ContactFaults::apply(const CartridgeWindow &window, uint64_t offset, uint8_t *bytes, size_t length)
{
    if (!active())
        return;
    const bool md = console_ == Console::MegaDrive;
    const bool flakyAddress = settings_.flakyAddressLine >= 0 && settings_.flakyRate > 0.0;
    const bool flakyData = settings_.flakyDataLine >= 0 && settings_.flakyRate > 0.0;
    const uint64_t addressBit = flakyAddress ? uint64_t{1} << settings_.flakyAddressLine : 0;
    for (size_t i = 0; i < length; ++i) {
        const uint64_t fileOffset = offset + i;
        // The Master System's even byte is no cartridge byte: left alone.
        if (!md && (fileOffset & 1) == 0)
            continue;
        // Skipped bytes use no random draw, so with the same seed saveOnly shifts which bytes the
        // later draws fall on.
        if (settings_.saveOnly && !window.saveDrives(fileOffset))
            continue;
        uint8_t byte = bytes[i];
        // Mega Drive: A1 dropping at offset 0x1003 fetches 0x1001. Master System: file offset 0x19
        // is address 0x0C, and A3 dropping fetches address 0x04. A draw is used even where the
        // line is already low and the address stays the same.
        if (flakyAddress && random_.chance(settings_.flakyRate)) {
            // The cartridge answers for the address with that line low. A
            // Master System line below A14 keeps the address in its slot,
            // so the same bank answers.
            byte = md ? window.megaDriveByte(fileOffset & ~addressBit)
                      : window.cartridgeByte(static_cast<uint32_t>((fileOffset / 2) & ~addressBit));
        }
        if (flakyData) {
            const uint8_t mask = dataLineMask(console_, fileOffset, settings_.flakyDataLine);
            // The mask is tested first, so a byte that does not carry the line uses no draw.
            if (mask && random_.chance(settings_.flakyRate))
                byte ^= mask;
        }
        // Runs last, so a stuck line overrides a flip of the same line. D3 stuck at 0 turns 0xFF
        // into 0xF7 on its lane; on the other lane the mask is 0 and neither branch changes the
        // byte.
        if (settings_.stuckDataLine >= 0) {
            const uint8_t mask = dataLineMask(console_, fileOffset, settings_.stuckDataLine);
            byte = static_cast<uint8_t>(settings_.stuckLevel ? (byte | mask) : (byte & ~mask));
        }
        bytes[i] = byte;
    }
}

}  // namespace emu
