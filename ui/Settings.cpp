/*
 * Builds the cartridge settings panel and keeps its lists in step with cart, which cartSettings()
 * hands out. setConsole() gives each list a table of option rows from the console's profile, and a
 * position in a list is a position in its table. A user's pick goes from position to value through
 * the set methods; selectRomSize() and selectHardware() go from value to row and write cart
 * themselves. The read-twice and report choices do not depend on the console and are stored in the
 * client settings as the user changes them.
 */
#include "ui/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "ui/AccessibleText.h"
#include "ui/PanelOptions.h"

Settings::Settings(QWidget *parent) : QGroupBox(parent)
{
    setTitle(tr("Settings"));

    // Layouts and widgets are made without a parent; setLayout() below gives the widgets to this
    // group box, which then deletes them with itself.
    labelColumn = new QVBoxLayout;
    listColumn = new QVBoxLayout;
    upperRow = new QHBoxLayout;
    lowerRow = new QHBoxLayout;
    mainLayout = new QVBoxLayout;

    mmcTypeLabel = new QLabel(tr("MMC TYPE:"));
    romSizeLabel = new QLabel(tr("ROM SIZE:"));
    ramTypeLabel = new QLabel(tr("RAM TYPE:"));
    ramSizeLabel = new QLabel(tr("RAM SIZE:"));
    for (QLabel *l : {mmcTypeLabel, romSizeLabel, ramTypeLabel, ramSizeLabel})
        labelColumn->addWidget(l);
    mmcTypeBox = new QComboBox;
    romSizeBox = new QComboBox;
    ramTypeBox = new QComboBox;
    ramSizeBox = new QComboBox;
    for (QComboBox *b : {mmcTypeBox, romSizeBox, ramTypeBox, ramSizeBox})
        listColumn->addWidget(b);
    // Each label names its list for screen readers.
    mmcTypeLabel->setBuddy(mmcTypeBox);
    romSizeLabel->setBuddy(romSizeBox);
    ramTypeLabel->setBuddy(ramTypeBox);
    ramSizeLabel->setBuddy(ramSizeBox);
    upperRow->addLayout(labelColumn);
    upperRow->addLayout(listColumn);

    checkBox1 = new QCheckBox(tr("Check file size"));
    checkBox2 = new QCheckBox(tr("Check file size"));
    checkBox1->setChecked(true);
    checkBox2->setChecked(true);
    lowerRow->addWidget(checkBox1);
    lowerRow->addWidget(checkBox2);
    // When a dump reads the ROM a second time: as chosen in an earlier run
    // (an earlier run's "Verify by reading twice" meant always).
    readTwiceLabel = new QLabel(tr("Read twice:"));
    readTwiceBox = new QComboBox;
    readTwiceBox->addItems({tr("when not verified"), tr("always"), tr("never")});
    readTwiceLabel->setBuddy(readTwiceBox);
    const auto settings = openClientSettings();
    const QString remembered = settings->value(settingskey::kReadTwice).toString();
    // The order must match the entries of readTwiceBox and the cases in readPolicy(): 0 auto, 1
    // always, 2 never.
    const QStringList keys{QStringLiteral("auto"), QStringLiteral("always"), QStringLiteral("never")};
    int chosen = keys.indexOf(remembered);
    // A missing or unknown key gives -1. The older on/off setting then decides: on becomes 1
    // (always), off or absent becomes 0 (when not verified).
    if (chosen < 0)
        chosen = settings->value(settingskey::kVerifyTwice, false).toBool() ? 1 : 0;
    readTwiceBox->setCurrentIndex(chosen);
    // The lambda copies keys, because the local list is gone once the constructor returns; for the
    // same reason it opens the settings anew.
    connect(readTwiceBox, QOverload<int>::of(&QComboBox::activated), this, [keys](int index) {
        if (index >= 0 && index < keys.size())
            openClientSettings()->setValue(settingskey::kReadTwice, keys[index]);
    });
    auto *readTwiceRow = new QHBoxLayout;
    readTwiceRow->addWidget(readTwiceLabel);
    readTwiceRow->addWidget(readTwiceBox, 1);
    // A report beside each saved dump or save: on unless turned off.
    reportBox = new QCheckBox(tr("Write a report beside each dump"));
    // Set before toggled is connected, so loading the stored choice does not write it back.
    reportBox->setChecked(settings->value(settingskey::kWriteReport, true).toBool());
    connect(reportBox, &QCheckBox::toggled, this,
            [](bool on) { openClientSettings()->setValue(settingskey::kWriteReport, on); });
    mainLayout->addLayout(upperRow);
    mainLayout->addLayout(lowerRow);
    mainLayout->addLayout(readTwiceRow);
    mainLayout->addWidget(reportBox);
    setLayout(mainLayout);

    // With no profiles value(0) is a null pointer, which setConsole() ignores.
    setConsole(consoleProfiles().value(0));
    describeControls();

    // activated comes only from the user. currentIndexChanged would also fire while fillList()
    // clears and refills a list, passing position -1 and marking an MMC type as picked when nobody
    // picked one.
    connect(mmcTypeBox, QOverload<int>::of(&QComboBox::activated), this, &Settings::setMMCType);
    connect(romSizeBox, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRomSize);
    connect(ramTypeBox, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRamType);
    connect(ramSizeBox, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRamSize);
}

Settings::~Settings() = default;

void Settings::describeControls()
{
    // The labels beside the lists change with the console; screen readers get steady names.
    describeForScreenReaders({
        {mmcTypeBox, tr("MMC type"),
         tr("The cartridge's memory mapper; until one is picked, the cartridge's own header tells it")},
        {romSizeBox, tr("ROM size"), tr("How many bytes a dump reads; Info preselects the cartridge's size")},
        {ramTypeBox, tr("RAM type"), tr("Where the cartridge keeps its save: Auto (as the cartridge tells), SRAM, or a serial EEPROM and its wiring")},
        {ramSizeBox, tr("RAM size"), tr("The size of the cartridge's save; Auto takes what the cartridge tells")},
        {checkBox1, tr("File size check 1"), tr("Not used by the consoles supported")},
        {checkBox2, tr("File size check 2"), tr("Not used by the consoles supported")},
        {reportBox, tr("Write a report beside each dump"),
         tr("Saves FILE.txt beside each dump and save: the dumper, the hashes and how the cartridge read")},
        {readTwiceBox, tr("Read twice"),
         tr("When a dump reads the ROM a second time; blocks that differ are read again until they settle by majority")},
    });
}

// Takes the rowIndex of the last row before the end mark, so a table with one row numbered 0 gives
// 0. kMaxOptionRows bounds the scan when a table has no end mark.
int Settings::largestOptionRow(const OptionRow *table)
{
    int last = -1;
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row)
        last = table[row].rowIndex;
    return last;
}

QLabel *Settings::label(int list) const
{
    // The order is that of the panel: 0 MMC type, 1 ROM size, 2 RAM type, 3 RAM size. The index is
    // not checked, so callers must stay within 0 to 3.
    QLabel *const labels[] = {mmcTypeLabel, romSizeLabel, ramTypeLabel, ramSizeLabel};
    return labels[list];
}

void Settings::setConsole(const ConsoleProfile *profile)
{
    if (!profile || profile == currentConsole)
        return;   // the same console keeps the user's choices and a preselected size

    // The console's profile tells which lists apply: a list it gives no
    // rows for shows "NOT USED", and one with a single row offers no choice.
    const OptionRow *mmcTypes = profile->mmcTypes ? profile->mmcTypes : notUsedOptions;
    const OptionRow *ramTypes = profile->ramTypes ? profile->ramTypes : notUsedOptions;
    const OptionRow *ramSizes = profile->ramSizes ? profile->ramSizes : notUsedOptions;
    for (QCheckBox *box : {checkBox1, checkBox2}) {
        box->setEnabled(false);
        box->setText(tr("Not Used       "));
    }
    mmcTypeLabel->setText(profile->mmcTypes ? tr("MMC TYPE:") : tr("Not Used:"));
    romSizeLabel->setText(tr("ROM SIZE:"));
    ramTypeLabel->setText(profile->ramTypes ? tr("RAM TYPE:") : tr("Not Used:"));
    ramSizeLabel->setText(profile->ramSizes ? tr("RAM SIZE:") : tr("Not Used:"));
    // MMC TYPE needs at least two rows to be enabled; the RAM lists need only a table of their
    // own. The tests look at the profile's pointers, since the local ones are never null.
    mmcTypeBox->setEnabled(profile->mmcTypes && largestOptionRow(mmcTypes) > 0);
    romSizeBox->setEnabled(true);
    ramTypeBox->setEnabled(profile->ramTypes != nullptr);
    ramSizeBox->setEnabled(profile->ramSizes != nullptr);
    // Each list's tool tip says what it is for on this console's cartridges.
    const QString unused = tr("Not used for %1 cartridges.").arg(profile->fullName);
    // Takes the profile's own pointer, not the fallback table: only a null pointer there selects
    // the "not used" text.
    const auto hint = [&unused](const OptionRow *table, const QString &text) { return table ? text : unused; };
    for (QWidget *w : std::initializer_list<QWidget *>{mmcTypeLabel, mmcTypeBox})
        w->setToolTip(hint(profile->mmcTypes, profile->mmcTypeHint));
    for (QWidget *w : std::initializer_list<QWidget *>{ramTypeLabel, ramTypeBox})
        w->setToolTip(hint(profile->ramTypes, profile->ramTypeHint));
    for (QWidget *w : std::initializer_list<QWidget *>{ramSizeLabel, ramSizeBox})
        w->setToolTip(hint(profile->ramSizes, profile->ramSizeHint));
    for (QCheckBox *box : {checkBox1, checkBox2})
        box->setToolTip(tr("Not used for the cartridges this dumper reads."));
    mmcTypeTable = mmcTypes;
    // ROM sizes have no fallback table, so every profile must supply one.
    romSizeTable = profile->romSizes;
    ramTypeTable = ramTypes;
    ramSizeTable = ramSizes;
    // Until the user picks an MMC type, the cartridge tells its mapper.
    mmcChosen = false;

    // Refilling also overwrites cart with each table's first value, so choices made for the
    // previous console do not carry over.
    fillList(mmcTypeBox, mmcTypeTable, cart.mmcType);
    fillList(romSizeBox, romSizeTable, cart.romSize);
    fillList(ramTypeBox, ramTypeTable, cart.ramType);
    fillList(ramSizeBox, ramSizeTable, cart.ramSize);
    currentConsole = profile;
}

void Settings::fillList(QComboBox *list, const OptionRow *table, int32_t &value)
{
    list->clear();
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row)
        list->addItem(QString::fromLatin1(table[row].optionText));
    list->setCurrentIndex(0);
    // Set by hand, because setCurrentIndex() does not emit activated and so does not reach the set
    // methods.
    value = table[0].optionValue;
}

void Settings::setMMCType(int position)
{
    // fillList() adds the rows in table order, so the list's position indexes the table directly.
    cart.mmcType = mmcTypeTable[position].optionValue;
    mmcChosen = true;
}

QString Settings::mapperChoice() const
{
    const ConsoleProfile *profile = currentConsole;
    // An MMC type value doubles as an index into the profile's mappers. A value outside them gives
    // the same empty answer as no pick, which leaves the mapper to the cartridge.
    if (!mmcChosen || !profile || cart.mmcType < 0 || cart.mmcType >= profile->mappers.size())
        return QString();
    return profile->mappers.at(cart.mmcType).key;
}

void Settings::setRomSize(int position)
{
    cart.romSize = romSizeTable[position].optionValue;
}

void Settings::setRamType(int position)
{
    cart.ramType = ramTypeTable[position].optionValue;
}

void Settings::setRamSize(int position)
{
    cart.ramSize = ramSizeTable[position].optionValue;
}

// When no row has this size, the list and cart.romSize both keep what they had. The list is set by
// rowIndex, so a row's rowIndex has to equal its position in the table.
void Settings::selectRomSize(int32_t size)
{
    for (int row = 0; row < kMaxOptionRows && romSizeTable[row].rowIndex != -1; ++row) {
        if (romSizeTable[row].optionValue == size) {
            romSizeBox->setCurrentIndex(romSizeTable[row].rowIndex);
            cart.romSize = size;
            return;
        }
    }
}

// Changes the list and the field together or not at all, so they cannot disagree. The first row
// with the value wins.
bool Settings::selectValue(QComboBox *list, const OptionRow *table, int32_t value, int32_t &field)
{
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row) {
        if (table[row].optionValue == value) {
            list->setCurrentIndex(row);
            field = value;
            return true;
        }
    }
    return false;
}

void Settings::selectHardware(const CartridgeHardware &hardware)
{
    if (!hardware.known())
        return;
    const ConsoleProfile *profile = currentConsole;
    if (!profile)
        return;
    // The row of the entry's mapper shows it; the cartridge still tells its
    // mapper until the user picks one.
    const int mapper = profile->mapperIndex(hardware.mapper);
    if (profile->mmcTypes && mapper >= 0)
        selectValue(mmcTypeBox, mmcTypeTable, mapper, cart.mmcType);
    const SaveChoice save = profile->saveOfHardware ? profile->saveOfHardware(hardware) : SaveChoice{};
    // Auto and a size of 0 name nothing definite, so the list is left alone in those cases. The
    // cast relies on the RAM type rows using the numbers of SaveType as their values.
    if (profile->ramTypes && save.type != SaveType::Auto)
        selectValue(ramTypeBox, ramTypeTable, int32_t(save.type), cart.ramType);
    if (profile->ramSizes && save.bytes != 0)
        selectValue(ramSizeBox, ramSizeTable, int32_t(save.bytes), cart.ramSize);
}

bool Settings::writeReport() const
{
    return reportBox->isChecked();
}

DumpWorker::ReadPolicy Settings::readPolicy() const
{
    switch (readTwiceBox->currentIndex()) {
    case 1:
        return DumpWorker::ReadPolicy::Always;
    case 2:
        return DumpWorker::ReadPolicy::Never;
    // Covers entry 0 as well as -1, the index of a list with nothing selected.
    default:
        return DumpWorker::ReadPolicy::WhenNotVerified;
    }
}
