#include "app/TabDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BuildDate.h"
#include "app/TabAbout.h"
#include "core/ClientSettings.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

namespace {
// Tool buttons keep the Fusion look until hovered or pressed; the two states
// differ only in the gradient's lower colours.
QString selectorRule(const char *state, const char *middle, const char *bottom)
{
    return QStringLiteral("QToolButton:%1 {"
                          " color: rgb(255, 255, 255);"
                          " min-height: 20;"
                          " border-style: solid;"
                          " border-top-left-radius: 2px;"
                          " border-top-right-radius: 2px;"
                          " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop:0 rgb(226,236,241),"
                          " stop: 0.3 %2, stop: 1 %3);"
                          " border: 1px;"
                          " border-radius: 5px;"
                          " padding: 2px 4px;"
                          "}")
        .arg(QLatin1String(state), QLatin1String(middle), QLatin1String(bottom));
}
QString shortName(const ConsoleEntry &entry)
{
    return QString::fromLatin1(entry.short_name);
}

// The table's row of a console, by its type or by its short name; null when no row has it.
const ConsoleEntry *entryOfType(int type)
{
    for (const ConsoleEntry &entry : consoleTable) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

const ConsoleEntry *entryNamed(const QString &name)
{
    for (const ConsoleEntry &entry : consoleTable) {
        if (name == shortName(entry))
            return &entry;
    }
    return nullptr;
}
}   // namespace

// The images live in the core library, which is static: register them
// explicitly, the linker would drop the automatic registration.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

TabDialog::TabDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    initResources();
    setWindowIcon(QIcon(QStringLiteral(":/images/harix.png")));
    setWindowTitle(tr("Harix Dumper client build - ") + QString::fromLatin1(buildDate()));
    setMinimumSize(400, 300);

    tabWidget = new QTabWidget;
    dumpTab_ = new TabGui(nullptr);
    tabWidget->addTab(dumpTab_, tr("Dump"));
    tabWidget->addTab(new TabAbout(nullptr), tr("About"));

    auto *windowLayout = new QVBoxLayout;
    auto *selectorRow = new QHBoxLayout;
    for (int row = 0; row < kConsoleCount; ++row) {
        auto *button = new QToolButton;
        button->setIcon(QIcon(QString::fromLatin1(consoleTable[row].icon_path)));
        button->setIconSize(QSize(36, 36));
        button->setToolTip(QString::fromLatin1(consoleTable[row].short_name));
        button->setAccessibleName(QString::fromLatin1(consoleTable[row].short_name));
        button->setAccessibleDescription(tr("Dump %1 cartridges").arg(QString::fromLatin1(consoleTable[row].short_name)));
        selectorRow->addWidget(button, 0);
        consoleButtons[row] = button;
    }
    selectorRow->setSpacing(2);
    setStyleSheet(selectorRule("hover", "rgb(160,160,160)", "rgb(120,120,120)")
                  + selectorRule("pressed", "rgb(190,190,190)", "rgb(160,160,160)"));
    selectorRow->addStretch(0);
    windowLayout->addLayout(selectorRow, 0);
    windowLayout->addWidget(tabWidget, 0);
    setLayout(windowLayout);

    for (QToolButton *button : consoleButtons)
        connect(button, &QToolButton::clicked, this, &TabDialog::select_dumper);

    tabWidget->setTabText(0, QString::fromLatin1(consoleTable[0].short_name));
    tabWidget->setTabIcon(0, QIcon(QString::fromLatin1(consoleTable[0].icon_path)));

    // A ROM size the user picks is the one this console starts with next time.
    Settings *panel = dumpTab_->settingsPanel();
    connect(panel->romSizeList(), QOverload<int>::of(&QComboBox::activated), this, [this, panel] {
        if (const ConsoleEntry *entry = entryOfType(dumpTab_->consoleType()))
            openClientSettings()->setValue(settingskey::romSizeKey(shortName(*entry)), panel->romSize());
    });
    tabWidget->setTabToolTip(0, tr("Dump cartridges of the chosen console"));
    tabWidget->setTabToolTip(1, tr("About this program"));
    // Keys move through the window as it reads: the console selector, the
    // pages, then the Dump page from its settings down to Cancel.
    QWidget::setTabOrder(consoleButtons[kConsoleCount - 1], tabWidget);
    for (int row = kConsoleCount - 1; row > 0; --row)
        QWidget::setTabOrder(consoleButtons[row - 1], consoleButtons[row]);
    restoreChoices();
}

void TabDialog::restoreChoices()
{
    const auto settings = openClientSettings();
    restoreGeometry(settings->value(settingskey::kWindowGeometry).toByteArray());
    const ConsoleEntry *remembered = entryNamed(settings->value(settingskey::kLastConsole).toString());
    const ConsoleEntry &chosen = remembered ? *remembered : consoleTable[0];
    if (chosen.type != dumpTab_->consoleType())
        showConsole(chosen);
    else
        restoreRomSize(chosen);
}

void TabDialog::restoreRomSize(const ConsoleEntry &entry)
{
    // selectRomSize leaves the list alone for a size it does not offer.
    const QVariant size = openClientSettings()->value(settingskey::romSizeKey(shortName(entry)));
    if (size.isValid())
        dumpTab_->settingsPanel()->selectRomSize(size.toInt());
}

void TabDialog::closeEvent(QCloseEvent *event)
{
    openClientSettings()->setValue(settingskey::kWindowGeometry, saveGeometry());
    QDialog::closeEvent(event);
}

TabDialog::~TabDialog() = default;

void TabDialog::select_dumper()
{
    // The console is chosen on the Dump tab only.
    if (tabWidget->currentIndex() != 0)
        return;
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    if (const ConsoleEntry *entry = entryNamed(button->toolTip())) {
        showConsole(*entry);
        openClientSettings()->setValue(settingskey::kLastConsole, shortName(*entry));
    }
}

void TabDialog::showConsole(const ConsoleEntry &entry)
{
    tabWidget->setTabText(0, shortName(entry));
    tabWidget->setTabIcon(0, QIcon(QString::fromLatin1(entry.icon_path)));
    const int before = dumpTab_->consoleType();
    dumpTab_->select_console(entry.type);
    // Switching lists brings the console's defaults; the size chosen last for
    // it replaces them. The same console again keeps what the panel shows.
    if (before != entry.type)
        restoreRomSize(entry);
}
