// One run of harix-dump: Info (for the report, the size auto takes and the
// file's name), then the dump, on the same workers as the window, with the
// window's log lines on stdout and the exit code a script can trust.
#pragma once

#include <QObject>
#include <QString>

#include <QVector>

#include <memory>

#include "cli/CliOptions.h"
#include "cli/JsonReport.h"
#include "cli/ProgressLine.h"

class DumpWorker;
class KnownDumpList;
class InfoWorker;
class WorkerThread;

class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(const CliOptions &options, bool showProgress, QObject *parent = nullptr);
    ~CliRun() override;

    // Starts the run; when it ends, the event loop ends with the exit code.
    void start();

public slots:
    // SIGINT or SIGTERM: cancels as the window's Cancel does.
    void stop(int signalNumber);

private:
    // verify: a saved file against its header, without the dumper.
    void verify();
    // The lists of known dumps: --dat ones, and the remembered ones unless
    // --no-saved-dats. False (the run ended) when a --dat list is unreadable.
    bool loadKnownDumps();
    void startInfo();
    void infoFinished();
    void startDump(const QString &path, int romSize);
    void dumpFinished();
    void connectWorker(WorkerThread *worker);
    void printLine(const QString &text);
    void showProgress(int done, int total);
    // Prints the report (or the error) and ends the event loop with `code`.
    void finish(int code, const QString &error = QString());
    // An existing file stops the dump before anything is read, unless --force.
    bool refuseExisting(const QString &path);
    int stoppedCode() const;

    CliOptions options_;
    ProgressLine progress_;
    JsonReport report_;
    std::unique_ptr<InfoWorker> info_;
    std::unique_ptr<DumpWorker> dump_;
    QString title_;
    QString headerTitle_;
    int identifiedSize_ = 0;
    int cartridgeSize_ = 0;        // the table missed; the cartridge told its size
    bool checksumMismatch_ = false;
    bool verified_ = false;
    QVector<std::shared_ptr<const KnownDumpList>> knownDumps_;
    int stopSignal_ = 0;
    bool finished_ = false;
};
