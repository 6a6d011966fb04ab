#include "ui/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "consoles/Consoles.h"
#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "ui/AccessibleText.h"
#include "ui/PanelOptions.h"

Settings::Settings(QWidget *parent) : QGroupBox(parent)
{
    setTitle(tr("Settings"));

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
    const QStringList keys{QStringLiteral("auto"), QStringLiteral("always"), QStringLiteral("never")};
    int chosen = keys.indexOf(remembered);
    if (chosen < 0)
        chosen = settings->value(settingskey::kVerifyTwice, false).toBool() ? 1 : 0;
    readTwiceBox->setCurrentIndex(chosen);
    connect(readTwiceBox, QOverload<int>::of(&QComboBox::activated), this, [keys](int index) {
        if (index >= 0 && index < keys.size())
            openClientSettings()->setValue(settingskey::kReadTwice, keys[index]);
    });
    auto *readTwiceRow = new QHBoxLayout;
    readTwiceRow->addWidget(readTwiceLabel);
    readTwiceRow->addWidget(readTwiceBox, 1);
    // A report beside each saved dump or save: on unless turned off.
    reportBox = new QCheckBox(tr("Write a report beside each dump"));
    reportBox->setChecked(settings->value(settingskey::kWriteReport, true).toBool());
    connect(reportBox, &QCheckBox::toggled, this,
            [](bool on) { openClientSettings()->setValue(settingskey::kWriteReport, on); });
    mainLayout->addLayout(upperRow);
    mainLayout->addLayout(lowerRow);
    mainLayout->addLayout(readTwiceRow);
    mainLayout->addWidget(reportBox);
    setLayout(mainLayout);

    registerConsoles();
    setConsole(consoleProfiles().value(0)->type);
    describeControls();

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
        {mmcTypeBox, tr("MMC type"), tr("The cartridge's memory mapper (Mega Drive only)")},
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

QLabel *Settings::label(int list) const
{
    QLabel *const labels[] = {mmcTypeLabel, romSizeLabel, ramTypeLabel, ramSizeLabel};
    return labels[list];
}

void Settings::setConsole(int type)
{
    if (type == currentConsole)
        return;   // keeps the user's choices and a preselected size
    registerConsoles();
    const ConsoleProfile *profile = consoleProfile(type);
    if (!profile)
        return;

    // A list the console does not use shows one greyed "NOT USED" row.
    for (QCheckBox *box : {checkBox1, checkBox2}) {
        box->setEnabled(false);
        box->setText(tr("Not Used       "));
    }
    mmcTypeLabel->setText(profile->mmcTypes ? tr("MMC TYPE:") : tr("Not Used:"));
    romSizeLabel->setText(tr("ROM SIZE:"));
    ramTypeLabel->setText(profile->ramTypes ? tr("RAM TYPE:") : tr("Not Used:"));
    ramSizeLabel->setText(profile->ramSizes ? tr("RAM SIZE:") : tr("Not Used:"));
    mmcTypeBox->setEnabled(profile->mmcTypes != nullptr);
    romSizeBox->setEnabled(true);
    ramTypeBox->setEnabled(profile->ramTypes != nullptr);
    ramSizeBox->setEnabled(profile->ramSizes != nullptr);
    // Each list's tool tip says what it is for on this console's cartridges.
    const QString unused = tr("Not used for %1 cartridges.").arg(profile->fullName);
    const auto hint = [&unused](const OptionRow *table, const QString &text) { return table ? text : unused; };
    for (QWidget *w : std::initializer_list<QWidget *>{mmcTypeLabel, mmcTypeBox})
        w->setToolTip(hint(profile->mmcTypes, profile->mmcTypeHint));
    for (QWidget *w : std::initializer_list<QWidget *>{ramTypeLabel, ramTypeBox})
        w->setToolTip(hint(profile->ramTypes, profile->ramTypeHint));
    for (QWidget *w : std::initializer_list<QWidget *>{ramSizeLabel, ramSizeBox})
        w->setToolTip(hint(profile->ramSizes, profile->ramSizeHint));
    for (QCheckBox *box : {checkBox1, checkBox2})
        box->setToolTip(tr("Not used for the cartridges this dumper reads."));
    mmcTypeTable = profile->mmcTypes ? profile->mmcTypes : notUsedOptions;
    romSizeTable = profile->romSizes;
    ramTypeTable = profile->ramTypes ? profile->ramTypes : notUsedOptions;
    ramSizeTable = profile->ramSizes ? profile->ramSizes : notUsedOptions;

    fillList(mmcTypeBox, mmcTypeTable, cart.mmcType);
    fillList(romSizeBox, romSizeTable, cart.romSize);
    fillList(ramTypeBox, ramTypeTable, cart.ramType);
    fillList(ramSizeBox, ramSizeTable, cart.ramSize);
    currentConsole = type;
}

void Settings::fillList(QComboBox *list, const OptionRow *table, int32_t &value)
{
    list->clear();
    for (int row = 0; row < kMaxOptionRows && table[row].rowIndex != -1; ++row)
        list->addItem(QString::fromLatin1(table[row].optionText));
    list->setCurrentIndex(0);
    value = table[0].optionValue;
}

void Settings::setMMCType(int position)
{
    cart.mmcType = mmcTypeTable[position].optionValue;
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
    const ConsoleProfile *profile = consoleProfile(currentConsole);
    if (!profile)
        return;
    if (profile->mmcTypes && profile->mmcTypeOfMapper) {
        const int32_t mmc = profile->mmcTypeOfMapper(hardware.mapper);
        if (mmc >= 0)
            selectValue(mmcTypeBox, mmcTypeTable, mmc, cart.mmcType);
    }
    const SaveChoice save = profile->saveOfHardware ? profile->saveOfHardware(hardware) : SaveChoice{};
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
    default:
        return DumpWorker::ReadPolicy::WhenNotVerified;
    }
}
