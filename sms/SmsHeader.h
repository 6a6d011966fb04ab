// The Master System header as the client shows it, and a dump's checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QStringList>

#include "core/CartridgeHeader.h"

HeaderSummary readSmsHeader(const uint8_t *rom, size_t length);
QStringList smsHeaderNameLines(const HeaderSummary &header);
ChecksumCheck checkSmsChecksum(const uint8_t *rom, size_t length);
