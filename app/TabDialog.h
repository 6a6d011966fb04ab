// The main window: console selector above the Dump and About tabs.
#pragma once

#include <QDialog>

#include "app/ConsoleTable.h"

class QTabWidget;
class QToolButton;
class TabGui;

class TabDialog : public QDialog {
    Q_OBJECT
public:
    explicit TabDialog(QWidget *parent = nullptr);
    ~TabDialog() override;

    TabGui *dumpTab() const { return dumpTab_; }
    QTabWidget *tabs() const { return tabWidget; }
    QToolButton *consoleButton(int row) const { return consoleButtons[row]; }

public slots:
    void select_dumper();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Shows the console of `entry` on the Dump tab, with the ROM size last chosen for it.
    void showConsole(const ConsoleEntry &entry);
    // The console, ROM sizes and window geometry of the last run; whatever
    // no longer fits is left at its default.
    void restoreChoices();
    void restoreRomSize(const ConsoleEntry &entry);

    QToolButton *consoleButtons[kConsoleCount] = {};
    QTabWidget *tabWidget = nullptr;
    TabGui *dumpTab_ = nullptr;
};
