#include "md/MdEepromCartridges.h"

#include <cctype>
#include <cstring>

namespace {
struct EepromCartridge {
    const char *code;   // the product code in the header's serial field
    I2cWiring wiring;
    uint32_t bytes;
};

constexpr EepromCartridge kCartridges[] = {
    // Sega's wiring, X24C01
    {"G-4084", I2cWiring::Sega, 128},     // Evander Holyfield's 'Real Deal' Boxing (Japan)
    {"G-4076", I2cWiring::Sega, 128},     // Honoo no Toukyuuji - Dodge Danpei
    {"G-4503", I2cWiring::Sega, 128},     // Game Toshokan
    {"G-4524", I2cWiring::Sega, 128},     // Ninja Burai Densetsu
    {"G-5509", I2cWiring::Sega, 128},     // Wonder Boy V - Monster World III
    {"G-5539", I2cWiring::Sega, 128},     // Greatest Heavyweights (Japan)
    {"T-12053", I2cWiring::Sega, 128},    // Rockman Mega World
    // Sega's wiring, 24C02
    {"T-081326", I2cWiring::Sega, 256},   // NBA Jam
    {"T-81033", I2cWiring::Sega, 256},    // NBA Jam (Japan)
    // Acclaim's wiring
    {"T-81143", I2cWiring::Acclaim, 256},    // NBA Jam Tournament Edition
    {"T-81406", I2cWiring::Acclaim, 256},    // NBA Jam Tournament Edition
    {"T-81155", I2cWiring::Acclaim, 256},    // NFL Quarterback Club
    {"T-081276", I2cWiring::Acclaim, 256},   // NFL Quarterback Club
    {"T-081586", I2cWiring::Acclaim, 2048},  // NFL Quarterback Club 96
    {"T-81576", I2cWiring::Acclaim, 8192},   // College Slam
    {"T-81476", I2cWiring::Acclaim, 8192},   // Frank Thomas Big Hurt Baseball
    // EA's wiring, X24C01
    {"T-50176", I2cWiring::Ea, 128},   // Rings of Power
    {"T-50396", I2cWiring::Ea, 128},   // NHLPA Hockey 93
    // Codemasters' wiring
    {"T-120096", I2cWiring::Codemasters, 1024},   // Micro Machines 2 - Turbo Tournament
};

// Whether `code` stands in `field` as a whole word: not inside a longer code.
bool holdsCode(const std::string &field, const char *code)
{
    const size_t length = std::strlen(code);
    for (size_t at = field.find(code); at != std::string::npos; at = field.find(code, at + 1)) {
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(field[at - 1]));
        const size_t end = at + length;
        const bool endsWord = end == field.size() || !std::isalnum(static_cast<unsigned char>(field[end]));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
}   // namespace

std::optional<EepromPlace> eepromOfBoard(const std::string &slot)
{
    struct Board {
        const char *slot;
        EepromPlace place;
    };
    static constexpr Board kBoards[] = {
        {"rom_eeprom", {I2cWiring::Sega, 128}},
        {"rom_eeprom_mode1", {I2cWiring::Sega, 128}},
        {"rom_nbajam_alt", {I2cWiring::Sega, 256}},
        {"rom_nbajamte", {I2cWiring::Acclaim, 256}},
        {"rom_nflqb96", {I2cWiring::Acclaim, 2048}},
        {"rom_cslam", {I2cWiring::Acclaim, 8192}},
        {"rom_nhlpa", {I2cWiring::Ea, 128}},
        {"rom_codemast", {I2cWiring::Codemasters, 1024}},
        {"rom_mm96", {I2cWiring::Codemasters, 2048}},
        {"rom_blara", {I2cWiring::Codemasters, 8192}},
    };
    for (const Board &board : kBoards) {
        if (slot == board.slot)
            return board.place;
    }
    return std::nullopt;
}

std::optional<EepromPlace> knownEepromCartridge(const std::string &serialField)
{
    for (const EepromCartridge &cartridge : kCartridges) {
        if (holdsCode(serialField, cartridge.code))
            return EepromPlace{cartridge.wiring, cartridge.bytes};
    }
    return std::nullopt;
}
