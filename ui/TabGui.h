// The Dump tab: settings panel, operation buttons, log console, progress bar
// and "Cancel". It turns a pressed button into a request to the dump session
// for the selected console, and shows what the session reports.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/DumperWatch.h"
#include "core/DumpSession.h"
#include "core/TransferRate.h"

class Console;
struct ConsoleProfile;
class KnownDumpsButton;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class ReadMapStrip;
class Settings;
class VerdictBadge;

class TabGui : public QWidget {
    Q_OBJECT
public:
    explicit TabGui(QWidget *parent = nullptr);
    // The session cancels a running operation and waits for it, so a dump is
    // never cut off in the middle of writing its file; a run stuck on a
    // dumper that does not answer is left behind instead, so the window can
    // close.
    ~TabGui() override;

    void select_console(const ConsoleProfile *profile);

    // The save dialog; replaceable so tests can answer it.
    using SaveDialog = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &dir, const QString &filter)>;
    static void setSaveDialog(SaveDialog dialog);
    // The open dialog of Write SRAM, and its question; replaceable likewise.
    static void setOpenDialog(SaveDialog dialog);
    // A yes-or-no question: true for Yes. An empty one puts back the real
    // dialog, whose default answer (Enter) is No.
    using ConfirmDialog = std::function<bool(QWidget *parent, const QString &question)>;
    static void setConfirmDialog(ConfirmDialog dialog);
    // The question asked before the window closes on a running operation.
    static void setCloseDialog(ConfirmDialog dialog);

    // Whether the window may close now. While an operation runs the user is
    // asked first; a Yes cancels it through the session, as Cancel does, and
    // closeReady follows once it has ended (a run stuck on a dumper that
    // does not answer is given up). Until then the window stays.
    bool mayClose();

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
    // The last dump's blocks, and its verdict in a few words.
    ReadMapStrip *readMap() const { return readMap_; }
    VerdictBadge *verdictBadge() const { return verdictBadge_; }
    DumpSession *session() const { return session_; }
    const ConsoleProfile *selectedConsole() const { return console_; }
    // Tests: the worker the session runs for a console's Info or Dump.
    WorkerThread *worker(const ConsoleProfile &console, bool dump) const;
    // An operation runs, or one given up has not returned from the dumper.
    bool anyWorkerRunning() const;

signals:
    // The operation that a close waited for has ended: the window may close.
    void closeReady();

public slots:
    void setProgress(int ile, int max);
    void info(QString text);
    void push_info();
    void push_read_rom();
    void push_read_ram();
    void push_write_flash();
    void push_write_ram();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    // A session line; the one that tells where a file was saved opens its
    // folder when clicked.
    void sessionLine(const QString &text, const QString &savedFile);
    void operationFinished(const DumpSession::Result &result);
    void busyChanged(bool busy);
    void cancelClicked();
    // An Info result: preselected only while the panel shows that console.
    void offerRomSize(const ConsoleProfile *console, int size);
    void showDumperStatus(DumperWatch::State state, const QString &label, const QString &firmware);

private:
    void enable_buttons(bool on);
    // Starts the dumper status looks again, unless hidden or busy.
    void watchWhileIdle();
    void keepStatusLineHeight();
    void describeControls();
    void setOperationButtonsEnabled(bool on);
    // The separator after a dump's closing line, the bar reset, and a
    // call for attention.
    void closeDump();
    // What the save dialog opens at: the folder used last, and a file named
    // after what Info or the last dump identified.
    QString proposedSavePath(const QString &extension) const;
    // Runs `ask` (a file dialog) while no operation may start; the path
    // chosen, or empty when none was (the buttons are back then).
    QString askForFile(const std::function<QString()> &ask);
    void startOperation(const DumpSession::Request &request);
    void startSpeedDisplay();
    void updateSpeedDisplay(qint64 done, qint64 total);
    void stopSpeedDisplay();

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
    ReadMapStrip *readMap_;
    VerdictBadge *verdictBadge_;
    TransferRate rate;
    QElapsedTimer dumpClock;
    qint64 speedShownAtMs = -1;   // when the speed text last changed
    bool dumpRunning = false;     // a dump of this page runs: its progress feeds the speed
    DumpSession *session_;
    const ConsoleProfile *console_ = nullptr;
    bool askingForFile = false;   // the save dialog of a "Dump" press is open
    bool askingToClose_ = false;  // the question before closing is open
    bool closing_ = false;        // the window closes once the operation has ended
    // While the window waits to close: cancels again, so that a run that
    // stops answering after the first cancel is given up as well.
    QTimer *closeCancel_;
};
