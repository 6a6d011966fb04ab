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

private:
    QToolButton *consoleButtons[kConsoleCount] = {};
    QTabWidget *tabWidget = nullptr;
    TabGui *dumpTab_ = nullptr;
};
