#include "app/TabDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BuildDate.h"
#include "app/TabAbout.h"
#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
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
}   // namespace

// The images live in this program's library, which is static: register
// them explicitly, the linker would drop the automatic registration.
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
    const QVector<const ConsoleProfile *> consoles = consoleProfiles();
    for (const ConsoleProfile *console : consoles) {
        auto *button = new QToolButton;
        button->setIcon(QIcon(console->iconPath));
        button->setIconSize(QSize(36, 36));
        button->setToolTip(console->name);
        button->setAccessibleName(console->name);
        button->setAccessibleDescription(tr("Dump %1 cartridges").arg(console->name));
        selectorRow->addWidget(button, 0);
        consoleButtons.append(button);
    }
    selectorRow->setSpacing(2);
    setStyleSheet(selectorRule("hover", "rgb(160,160,160)", "rgb(120,120,120)")
                  + selectorRule("pressed", "rgb(190,190,190)", "rgb(160,160,160)"));
    selectorRow->addStretch(0);
    windowLayout->addLayout(selectorRow, 0);
    windowLayout->addWidget(tabWidget, 0);
    // Never smaller than its parts need: a squeezed window draws them over
    // one another.
    windowLayout->setSizeConstraint(QLayout::SetMinimumSize);
    setLayout(windowLayout);

    for (QToolButton *button : consoleButtons)
        connect(button, &QToolButton::clicked, this, &TabDialog::selectConsoleFromButton);
    // Asked to close during an operation, the window closes once it has ended.
    connect(dumpTab_, &TabGui::closeReady, this, &QWidget::close);

    tabWidget->setTabText(0, consoles.first()->name);
    tabWidget->setTabIcon(0, QIcon(consoles.first()->iconPath));

    // A ROM size the user picks is the one this console starts with next time.
    Settings *panel = dumpTab_->settingsPanel();
    connect(panel->romSizeList(), QOverload<int>::of(&QComboBox::activated), this, [this, panel] {
        if (const ConsoleProfile *console = dumpTab_->selectedConsole())
            openClientSettings()->setValue(settingskey::romSizeKey(console->name), panel->romSize());
    });
    tabWidget->setTabToolTip(0, tr("Dump cartridges of the chosen console"));
    tabWidget->setTabToolTip(1, tr("About this program"));
    // Keys move through the window as it reads: the console selector, the
    // pages, then the Dump page from its settings down to Cancel.
    QWidget::setTabOrder(consoleButtons.last(), tabWidget);
    for (int row = consoleButtons.size() - 1; row > 0; --row)
        QWidget::setTabOrder(consoleButtons[row - 1], consoleButtons[row]);
    restoreChoices();
}

void TabDialog::restoreChoices()
{
    const auto settings = openClientSettings();
    if (!restoreGeometry(settings->value(settingskey::kWindowGeometry).toByteArray()))
        resize(openingSize());
    const ConsoleProfile *remembered = consoleProfileByName(settings->value(settingskey::kLastConsole).toString());
    const ConsoleProfile &chosen = remembered ? *remembered : *consoleProfiles().first();
    if (&chosen != dumpTab_->selectedConsole())
        showConsole(chosen);
    else
        restoreRomSize(chosen);
}

QSize TabDialog::openingSize() const
{
    // The size every part asks for, as far as the screen holds it (less its
    // task bar and the window's frame); Qt would take two thirds of the
    // screen, which on a laptop's 768 lines leaves the log no room.
    constexpr int kFrameAllowance = 40;
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    QSize size = sizeHint();
    if (shown)
        size = size.boundedTo(shown->availableSize() - QSize(kFrameAllowance / 2, kFrameAllowance));
    return size.expandedTo(minimumSizeHint()).expandedTo(minimumSize());
}

void TabDialog::restoreRomSize(const ConsoleProfile &console)
{
    // selectRomSize leaves the list alone for a size it does not offer.
    const QVariant size = openClientSettings()->value(settingskey::romSizeKey(console.name));
    if (size.isValid())
        dumpTab_->settingsPanel()->selectRomSize(size.toInt());
}

void TabDialog::reject()
{
    if (!dumpTab_->mayClose())
        return;
    openClientSettings()->setValue(settingskey::kWindowGeometry, saveGeometry());
    QDialog::reject();
}

TabDialog::~TabDialog() = default;

void TabDialog::selectConsoleFromButton()
{
    // The console is chosen on the Dump tab only.
    if (tabWidget->currentIndex() != 0)
        return;
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    if (const ConsoleProfile *console = consoleProfileByName(button->toolTip())) {
        showConsole(*console);
        openClientSettings()->setValue(settingskey::kLastConsole, console->name);
    }
}

void TabDialog::showConsole(const ConsoleProfile &console)
{
    tabWidget->setTabText(0, console.name);
    tabWidget->setTabIcon(0, QIcon(console.iconPath));
    const ConsoleProfile *before = dumpTab_->selectedConsole();
    dumpTab_->select_console(&console);
    // Switching lists brings the console's defaults; the size chosen last for
    // it replaces them. The same console again keeps what the panel shows.
    if (before != &console)
        restoreRomSize(console);
}
