// Promises of the parsers that the fuzz targets check on every input: a broken
// one aborts, and libFuzzer reports the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stops the process when `holds` is false.
void require(bool holds);

// headerText of `raw` decoded two ways (each byte a character, as Latin-1
// decodes it, and each pair of bytes a UTF-16 code unit, which reaches the
// full-width space), checked: no blank at either end, no two blanks in a row,
// no blank but the space, no control character left unescaped.
void requireShownText(const std::string &raw);

// The input without its last (first byte % 32) bytes, in a buffer of exactly
// that size: lengths that end inside a header come up often, and
// AddressSanitizer flags any read past them.
std::vector<uint8_t> shortenedCopy(const uint8_t *data, size_t size);

// Runs `fuzz` on the input and on its shortened copy.
void fuzzInputAndShortenedCopy(void (*fuzz)(const uint8_t *data, size_t size), const uint8_t *data, size_t size);
