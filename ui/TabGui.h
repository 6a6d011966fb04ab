// The Dump tab: settings panel, operation buttons, log console, progress bar
// and "Cancel". It starts the worker that matches the pressed button and the
// selected console, and shows what the workers report.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "core/DumperWatch.h"
#include "core/TransferRate.h"
#include "md/MdWorkers.h"
#include "sms/SmsWorkers.h"

class Console;
class KnownDumpsButton;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Settings;

class TabGui : public QWidget {
    Q_OBJECT
public:
    explicit TabGui(QWidget *parent = nullptr);
    // Cancels a running worker and waits for it, so a dump is never cut off
    // in the middle of writing its file; a run stuck on a dumper that does
    // not answer is left behind instead, so the window can close.
    ~TabGui() override;

    void select_console(int type);

    // The save dialog; replaceable so tests can answer it.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
    static void setSaveDialog(SaveDialog dialog);

    Settings *settingsPanel() const { return settings; }
    Console *console() const { return logConsole; }
    QProgressBar *progressBar() const { return progress; }
    QPushButton *button(int index) const;   // 0..4: Info, Dump, Flash, Read SRAM, Write SRAM
    QPushButton *cancelButton() const { return cancel; }
    KnownDumpsButton *knownDumpsButton() const { return knownDumps; }
    // Speed and time left of the running dump; hidden while none runs.
    QLabel *speedLabel() const { return speed; }
    // Whether a dumper is attached, refreshed while no operation runs.
    QLabel *dumperStatusLabel() const { return dumperStatus; }
    DumperWatch *dumperWatch() const { return watch; }
    int consoleType() const { return console_type; }
    WorkerThread *worker(int type, bool dump) const;
    bool anyWorkerRunning() const;

public slots:
    void setProgress(int ile, int max);
    void info(QString text);
    void print_error(int err);
    void push_info();
    void push_read_rom();
    void push_read_ram();
    void push_write_flash();
    void push_write_ram();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void workerFinished();
    void cancelClicked();
    // An Info result: preselected only while the panel shows that console.
    void offerRomSize(int console, int size);
    void showDumperStatus(DumperWatch::State state, const QString &label, const QString &firmware);

private:
    void enable_buttons(bool on);
    // Starts the dumper status looks again, unless hidden or busy.
    void watchWhileIdle();
    void describeControls();
    void setOperationButtonsEnabled(bool on);
    // The signal being handled comes from a run that the page gave up.
    bool fromAbandonedRun() const;
    void connectWorker(WorkerThread *worker);
    void connectSizeOffers(InfoWorker *worker);
    void connectDumpNames(DumpWorker *worker);
    // What the save dialog opens at: the folder used last, and a file named
    // after what Info or the last dump identified.
    QString proposedSavePath(int console) const;
    void nameCartridge(int console, const QString &title);
    void startWorker(WorkerThread *worker);
    void startSpeedDisplay();
    void updateSpeedDisplay(qint64 done, qint64 total);
    void stopSpeedDisplay();
    std::array<WorkerThread *, 4> allWorkers() const;

    Settings *settings;
    QVBoxLayout *buttonsColumn;
    QHBoxLayout *topRow;
    QHBoxLayout *bottomRow;
    QVBoxLayout *pageLayout;
    QPushButton *infoButton;
    QPushButton *dumpButton;
    QPushButton *flashButton;
    QPushButton *readRamButton;
    QPushButton *writeRamButton;
    KnownDumpsButton *knownDumps;
    Console *logConsole;
    QProgressBar *progress;
    QPushButton *cancel;
    QLabel *speed;
    QLabel *dumperStatus;
    DumperWatch *watch;
    TransferRate rate;
    QElapsedTimer dumpClock;
    qint64 speedShownAtMs = -1;   // when the speed text last changed
    bool dumpRunning = false;     // a dump of this page runs: its progress feeds the speed
    std::unique_ptr<smsThreadInfo> smsInfo;
    std::unique_ptr<smsThreadDump> smsDump;
    std::unique_ptr<mdThreadInfo> mdInfo;
    std::unique_ptr<mdThreadDump> mdDump;
    int console_type;
    bool askingForFile = false;   // the save dialog of a "Dump" press is open
    QString mdTitle;              // what Info or a dump last identified, per console
    QString smsTitle;
};
