// The cartridge settings panel: MMC type, ROM size, RAM type and RAM size,
// with entries that depend on the selected console. The ROM size is the
// number of bytes a dump reads; the others choose the mapper and the save.
#pragma once

#include <QGroupBox>

#include <cstdint>

#include "core/CartridgeHardware.h"
#include "core/DumpWorker.h"

struct ConsoleProfile;
struct OptionRow;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

struct CartSettings {
    int32_t mmcType = 0;
    int32_t romSize = 0;   // bytes
    int32_t ramType = 0;
    int32_t ramSize = 0;   // bytes
};

class Settings : public QGroupBox {
    Q_OBJECT
public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    // Loads the option lists of a console, unless they are loaded already.
    void setConsole(const ConsoleProfile *profile);
    // Selects the ROM size entry of `size` bytes, if the list has one.
    void selectRomSize(int32_t size);
    // Selects what an identified cartridge holds: its mapper's MMC TYPE, its
    // save's RAM TYPE and RAM SIZE, where the lists have rows for them. The
    // user may change them afterwards.
    void selectHardware(const CartridgeHardware &hardware);

    const CartSettings &cartSettings() const { return cart; }
    // The mapper the user picked in MMC TYPE since the console was loaded,
    // as a key of the console's mappers; empty while the user picked none:
    // the cartridge then tells its own.
    QString mapperChoice() const;
    int32_t romSize() const { return cart.romSize; }
    int32_t ramSize() const { return cart.ramSize; }
    int32_t ramType() const { return cart.ramType; }
    const ConsoleProfile *currentProfile() const { return currentConsole; }

    QComboBox *mmcTypeList() const { return mmcTypeBox; }
    QComboBox *romSizeList() const { return romSizeBox; }
    QComboBox *ramTypeList() const { return ramTypeBox; }
    QComboBox *ramSizeList() const { return ramSizeBox; }
    QLabel *label(int list) const;
    QCheckBox *checkBox(int which) const { return which == 0 ? checkBox1 : checkBox2; }
    // "Read twice": when a dump reads the ROM a second time.
    QComboBox *readTwiceList() const { return readTwiceBox; }
    DumpWorker::ReadPolicy readPolicy() const;
    // "Write a report beside each dump" (remembered).
    QCheckBox *reportCheckBox() const { return reportBox; }
    bool writeReport() const;

public slots:
    void setMMCType(int position);
    void setRomSize(int position);
    void setRamType(int position);
    void setRamSize(int position);

private:
    void describeControls();
    static void fillList(QComboBox *list, const OptionRow *table, int32_t &value);
    // Selects the row of `value` in `list` (showing `table`); false when it has none.
    static bool selectValue(QComboBox *list, const OptionRow *table, int32_t value, int32_t &field);
    // The last row's position; -1 for an empty table.
    static int largestOptionRow(const OptionRow *table);

    QComboBox *mmcTypeBox;
    QComboBox *romSizeBox;
    QComboBox *ramTypeBox;
    QComboBox *ramSizeBox;
    QLabel *mmcTypeLabel;
    QLabel *romSizeLabel;
    QLabel *ramTypeLabel;
    QLabel *ramSizeLabel;
    QCheckBox *checkBox1;
    QCheckBox *checkBox2;
    QComboBox *readTwiceBox;
    QLabel *readTwiceLabel;
    QCheckBox *reportBox;
    QVBoxLayout *labelColumn;
    QVBoxLayout *listColumn;
    QHBoxLayout *upperRow;
    QHBoxLayout *lowerRow;
    QVBoxLayout *mainLayout;
    const ConsoleProfile *currentConsole = nullptr;
    CartSettings cart;
    bool mmcChosen = false;   // the user picked the MMC type

    // The tables the four lists currently show.
    const OptionRow *mmcTypeTable = nullptr;
    const OptionRow *romSizeTable = nullptr;
    const OptionRow *ramTypeTable = nullptr;
    const OptionRow *ramSizeTable = nullptr;
};
