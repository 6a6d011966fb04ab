// The main window: console selector above the Dump and About tabs.
#pragma once

#include <QDialog>
#include <QVector>

struct ConsoleProfile;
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
    // Shows the console whose button on the tool bar was clicked (the sender).
    void selectConsoleFromButton();
    // Every way of closing the window ends here: Escape directly; the close
    // button, Alt+F4 and close() through QDialog's close event. While an
    // operation runs the Dump tab asks first, and the window closes once
    // the operation has ended.
    void reject() override;

private:
    // Shows the console on the Dump tab, with the ROM size last chosen for it.
    void showConsole(const ConsoleProfile &console);
    // The console, ROM sizes and window geometry of the last run; whatever
    // no longer fits is left at its default.
    void restoreChoices();
    void restoreRomSize(const ConsoleProfile &console);
    // The size of a first start, when no earlier one left its geometry.
    QSize openingSize() const;

    QVector<QToolButton *> consoleButtons;   // one per console, in order
    QTabWidget *tabWidget = nullptr;
    TabGui *dumpTab_ = nullptr;
};
