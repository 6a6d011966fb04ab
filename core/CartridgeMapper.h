// How a cartridge's ROM is reached through its mapper: one small piece per
// mapper (the Master System's Sega mapper, the Codemasters mapper, the Mega
// Drive's linear bus, the Sega 315-5779), chosen per cartridge. A piece
// knows which registers select which part of the ROM and what the cartridge
// shows at power-on; the workers only ask it for ROM bytes. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MapperPort.h"

// The Master System's bank: the 16 KiB that its mappers page at a time.
constexpr uint32_t kSmsBank = 0x4000;

class CartridgeMapper {
public:
    explicit CartridgeMapper(MapperPort &port) : port_(port) {}
    virtual ~CartridgeMapper() = default;
    CartridgeMapper(const CartridgeMapper &) = delete;
    CartridgeMapper &operator=(const CartridgeMapper &) = delete;

    // The ROM bytes one selection shows: a read never crosses a block.
    virtual uint32_t blockSize() const = 0;
    // The ROM bytes the mapper can show at all.
    virtual uint32_t reach() const = 0;
    // Before the first read of an operation: puts the cartridge in the state
    // the reads rely on. False when a command could not be sent.
    virtual bool begin() { return true; }
    // Reads the ROM bytes [offset, offset + length), which lie within one
    // block, into `into` (a Mega Drive read: `length` in whole 1 KiB units).
    // False when a selection could not be sent or the read failed.
    virtual bool read(uint32_t offset, uint8_t *into, uint32_t length) = 0;
    // Info's first look: the ROM's first `length` bytes (at most a block).
    virtual bool readStart(uint8_t *into, uint32_t length) { return read(0, into, length); }
    // Puts back the mapping the cartridge has at power-on, where the reads
    // changed it, so that a plain read after any operation is exact. False
    // when the commands could not be sent.
    virtual bool restore() { return true; }
    // Whether restore() sends anything: the mapper has a power-on mapping to
    // put back.
    virtual bool restores() const { return false; }
    // After a read that failed: whether the selection of its block could not
    // be sent (rather than the read itself failing).
    bool selectionFailed() const { return selectionFailed_; }

protected:
    // Sends a selection; remembers whether it failed for selectionFailed().
    bool select(const BusWrite *writes, size_t count)
    {
        selectionFailed_ = !port_.write(writes, count);
        return !selectionFailed_;
    }

    MapperPort &port_;
    bool selectionFailed_ = false;
};

// The mappers, by the names the consoles' profiles give them.
std::unique_ptr<CartridgeMapper> makeSegaMapper(MapperPort &port);          // Master System, Sega
std::unique_ptr<CartridgeMapper> makeCodemastersMapper(MapperPort &port);   // Master System, Codemasters
std::unique_ptr<CartridgeMapper> makeMegaDriveBusMapper(MapperPort &port);  // Mega Drive, no mapper
std::unique_ptr<CartridgeMapper> makeSega315_5779Mapper(MapperPort &port);  // Mega Drive, 315-5779

// One operation's mapper: begun when made, restored once, when told or at
// the latest when the guard goes, on every path (a failure or a Cancel too).
class MappingGuard {
public:
    MappingGuard() = default;
    explicit MappingGuard(std::unique_ptr<CartridgeMapper> mapper) : mapper_(std::move(mapper)) {}
    ~MappingGuard() { restore(); }
    MappingGuard(const MappingGuard &) = delete;
    MappingGuard &operator=(const MappingGuard &) = delete;

    explicit operator bool() const { return mapper_ != nullptr; }
    CartridgeMapper &operator*() const { return *mapper_; }
    CartridgeMapper *operator->() const { return mapper_.get(); }
    // Restores the power-on mapping the first time; true when nothing was
    // to restore or it was restored.
    bool restore();
    // Drops the mapper (restored first).
    void reset(std::unique_ptr<CartridgeMapper> mapper = nullptr);

private:
    std::unique_ptr<CartridgeMapper> mapper_;
    bool restored_ = false;
};
