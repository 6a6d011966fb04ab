#include "app/TabDialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/BuildDate.h"
#include "app/TabAbout.h"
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
    for (const ConsoleEntry &entry : consoleTable) {
        if (button->toolTip() == QString::fromLatin1(entry.short_name)) {
            tabWidget->setTabText(0, QString::fromLatin1(entry.short_name));
            tabWidget->setTabIcon(0, QIcon(QString::fromLatin1(entry.icon_path)));
            if (auto *page = qobject_cast<TabGui *>(tabWidget->currentWidget()))
                page->select_console(entry.type);
            return;
        }
    }
}
