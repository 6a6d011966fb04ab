// The Mega Drive header as the client shows it, and a dump's checksum.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QStringList>

#include "core/CartridgeHeader.h"

// A header's size counts only when plausible (past the header, at most the
// largest ROM).
HeaderSummary readMdHeader(const uint8_t *rom, size_t length);
QStringList mdHeaderNameLines(const HeaderSummary &header);
ChecksumCheck checkMdChecksum(const uint8_t *rom, size_t length);
