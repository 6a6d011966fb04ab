// One dumping session, driven alike by the window and by harix-dump: it
// takes a request (Info, Dump, Verify, or reading or writing the save RAM of
// one console's cartridge), runs the console's workers, and reports what
// happens as events and one result. Every rule of a dump lives here or in
// the workers it runs: the lists of known dumps, giving up a stalled run,
// the size and title that Info finds, the default file name, the verdict
// and the learned cartridges; the front ends only show them.
#pragma once

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

#include "core/CartridgeHardware.h"
#include "core/ConsoleProfile.h"
#include "core/DumpTrust.h"
#include "core/DumpWorker.h"
#include "core/KnownDumpLists.h"
#include "core/SaveType.h"

class DumpWorker;
class InfoWorker;
class KnownDumpsLoader;
class SaveRamWorker;
class WorkerThread;

class DumpSession : public QObject {
    Q_OBJECT
public:
    enum class Operation { Info, Dump, Verify, ReadSave, WriteSave };

    struct Request {
        Operation operation = Operation::Info;
        const ConsoleProfile *console = nullptr;
        // Bytes; 0 takes the size that Info finds (a Dump then runs Info first).
        int romSize = 0;
        // Dump, ReadSave: where to save; empty names the file after the
        // cartridge, in `folder` (empty: the current folder), and runs Info
        // first. Verify: the file to check. WriteSave: the save to write.
        QString file;
        QString folder;
        // The name a file named after the cartridge is given, without its
        // extension (see DumpFileName.h); empty: the default, the title.
        QString nameTemplate;
        // Dump, ReadSave: when not -1, the bytes go to this open descriptor
        // (the command line's standard output) instead of a file, and `file`
        // only names it in the log; no report is saved.
        int outputFd = -1;
        bool replace = false;      // an existing file may be replaced
        // When the ROM is read a second time and compared.
        DumpWorker::ReadPolicy readPolicy = DumpWorker::ReadPolicy::WhenNotVerified;
        // The result carries the MD5, SHA-1 and SHA-256 even without a list or
        // a report.
        bool reportHashes = false;
        // Dump, ReadSave: a report is saved beside the file (its name plus ".txt").
        bool writeReport = true;
        // Info, Dump: the mapper the cartridge is read through, a key of the
        // console's mappers ("ssf2"); empty takes the one the cartridge asks
        // for (its header), else the console's plain one.
        QString mapper;
        // ReadSave, WriteSave: the save RAM's size in bytes; 0 takes what the
        // cartridge's header, the entry of the cartridge that Info or a dump
        // of this session identified, or the console tells.
        int ramSize = 0;
        // ReadSave, WriteSave: what the save is kept in, as the user says;
        // Auto leaves it to the cartridge.
        SaveType saveType = SaveType::Auto;
        // Lists of known dumps loaded, at the start, for this run (every
        // operation but Info checks against them): these files (one that
        // cannot be read ends the run with ListUnreadable), and the lists
        // the user keeps when `rememberedKnownDumps`.
        QStringList knownDumpFiles;
        bool rememberedKnownDumps = false;
    };

    enum class Outcome {
        Done,
        Failed,        // a read, a paging command or a check failed; nothing saved
        NoDumper,
        DumperInUse,
        SaveFailed,
        FileExists,    // the file exists and may not be replaced; nothing read
        Cancelled,
        InvalidSize,
        SizeUnknown,   // auto size, and Info found none
        Unreadable,    // Verify: the file is no ROM image that can be read
        ListUnreadable,   // a list of known dumps given for the run cannot be read; nothing done
    };

    struct Result {
        Operation operation = Operation::Info;
        Outcome outcome = Outcome::Done;
        // The file a Dump or a ReadSave saved or was to save, the file a
        // Verify checked, the save a WriteSave wrote.
        QString file;
        // How far the saved ROM (a Dump) or the file (a Verify) is trusted,
        // and why: the one value every front end shows. None for the
        // operations that judge no ROM.
        DumpTrust trust;
        // How the ROM was read: whole reads (1 or 2), the ranges that read
        // unstably ({"start", "end", "reads"}) and the bytes settled in them,
        // and the lines at fault.
        int reads = 0;
        int romSize = 0;     // bytes a Dump read
        int blockSize = 0;   // bytes of a block that settles on its own
        QVariantList unstable;
        int unstableBytes = 0;
        QStringList suspectLines;
        // The saved file's hashes in hex, where they were computed.
        QString md5, sha1, sha256;
        // The report saved beside the file; empty when none was.
        QString report;
        // Why the run failed, where that was told: the list that cannot be
        // read and why (ListUnreadable), why the file cannot be saved
        // (SaveFailed) or read (Unreadable), the read or check that failed
        // (Failed). Empty otherwise.
        QString error;
    };

    explicit DumpSession(QObject *parent = nullptr);
    // Cancels a running operation and waits for it, so a file is never cut
    // off while it is written; a run stuck on a dumper that does not answer
    // is left behind instead (cancelled), so the program can still end.
    ~DumpSession() override;

    KnownDumpLists &knownDumps() { return lists_; }
    const KnownDumpLists &knownDumps() const { return lists_; }
    // Loads the lists of known dumps the user keeps, on a thread of their
    // own; the session is busy until they are in (knownDumpsLoaded).
    void loadRememberedKnownDumps();

    // Starts an operation; false (nothing started) without a console, or
    // while another runs, the remembered lists load or a given-up run has
    // not returned. Verify ends before this returns.
    bool start(const Request &request);
    // The user's Cancel: the operation stops at its next check, and one
    // whose device call has gone on past the stall timeout (the dumper is
    // not answering) is given up at once; what it reports later is dropped.
    void cancel();
    // An operation runs, the remembered lists are loading, or a given-up
    // run has not yet returned from the dumper.
    bool isBusy() const;
    // An operation runs: started, and not yet finished. Loading lists and a
    // given-up run that has not returned do not count.
    bool isRunning() const { return running_; }

    // What the save dialog proposes for the console: a file named after
    // what Info or the last dump identified, in `folder`; the folder alone
    // when nothing was identified.
    // `extension`: the dump's own when empty, "srm" for a save.
    QString proposedPath(const ConsoleProfile &console, const QString &folder,
                         const QString &extension = QString()) const;

    // What the cartridge that Info or the last dump identified holds, from
    // its known dump's entry; unknown when nothing identified it.
    CartridgeHardware cartridgeHardware(const ConsoleProfile &console) const;

    // Tests: the console's worker for an operation (made on first use).
    WorkerThread *worker(const ConsoleProfile &console, Operation operation);

    // Where Write SRAM keeps the cartridge's earlier saves (the user's data
    // folder).
    static QString savesFolder();

signals:
    // A log line; a line break inside it starts a new line where it is
    // shown. `savedFile`: the line tells that the operation saved this file,
    // and a front end may link it.
    void logLine(QString text, QString savedFile = QString());
    void progress(int done, int total);
    void dumperFound(QString drive, QString label, QString firmware);
    // What the cartridge's own header says; "checksum_ok" is null after
    // Info, which reads too little to tell.
    void headerFound(QVariantMap facts);
    // The game table or a learned row knows the cartridge; `details`: what
    // else the table tells of it ("year", "publisher"), where it does.
    void identified(const ConsoleProfile *console, QString title, int size, QString source, QVariantMap details);
    // A known dump's entry tells what the identified cartridge holds.
    void hardwareIdentified(const ConsoleProfile *console, CartridgeHardware hardware);
    // Info found the size to dump the cartridge at (one the console lists).
    void sizeOffered(const ConsoleProfile *console, int size);
    // The ROM image a Dump saved or a Verify read, or the save a ReadSave
    // saved: its file, size and CRC-32.
    void romFile(QString file, int size, uint crc32);
    // The known dump that matches the image (empty name when none), and its
    // SHA-1 in hex where one was computed.
    void verdict(QString name, QString source, QString sha1);
    void finished(DumpSession::Result result);
    // The session can take a new request (false), or cannot (true).
    void busyChanged(bool busy);
    // Loading the remembered lists: `done` of `total` are in, `path` is next.
    void knownDumpsLoading(int done, int total, QString path);
    // The remembered lists are in knownDumps(), loaded or with the reason.
    void knownDumpsLoaded();
    // A remembered list loaded for a run could not be read: it is left out.
    void knownDumpsLeftOut(QString why);

private:
    InfoWorker &infoWorker(const ConsoleProfile &console);
    DumpWorker &dumpWorker(const ConsoleProfile &console);
    void connectWorker(WorkerThread *worker);
    bool fromCurrentRun(const WorkerThread *worker) const;
    void startInfo();
    void infoEnded(InfoWorker *worker);
    void startDump(const QString &path, int romSize);
    // A Dump's or a save RAM run's worker has ended.
    void operationWorkerEnded(WorkerThread *worker);
    SaveRamWorker &saveRamWorker(const ConsoleProfile &console);
    void startSaveRam(const QString &path);
    // The file a run named after the cartridge saves to, with `extension`;
    // "{crc32}" stands in the name until the bytes are read.
    QString fileNamedAfterCartridge(const QString &extension) const;
    // Names the worker's file once its bytes are read, where the name
    // template asks for their CRC-32; and where its bytes go.
    void prepareOutput(WorkerThread &worker, const QString &extension) const;
    void verify();
    void workerReturned(WorkerThread *worker);
    // The dump may go on to save at `path`; else the session has finished,
    // with FileExists or SaveFailed.
    bool destinationReady(const QString &path);
    void finish(Outcome outcome);
    // Why a Dump or a Verify that ended with `outcome` is not trusted.
    QString failureReason(Outcome outcome) const;
    // The lists of known dumps the request asks for; false (the session has
    // finished) when a given one cannot be read.
    bool loadRequestedKnownDumps();
    void takeTitle(const ConsoleProfile *console, const QString &title);
    // The save RAM's bytes the identified cartridge's entry gives; 0: none.
    // What the identified cartridge's entry in the built-in list says of
    // its save, and of its mapper where it is not the console's plain one.
    SaveChoice entrySave() const;
    QString entryMapper() const;
    // A worker of the current run saved `file`: the log line that says so,
    // then romFile.
    void fileSaved(const QString &file, int size, uint crc32);

    KnownDumpLists lists_;
    std::unique_ptr<KnownDumpsLoader> loader_;   // while the remembered lists load
    std::map<const ConsoleProfile *, std::unique_ptr<InfoWorker>> infoWorkers_;
    std::map<const ConsoleProfile *, std::unique_ptr<DumpWorker>> dumpWorkers_;
    std::map<const ConsoleProfile *, std::unique_ptr<SaveRamWorker>> saveRamWorkers_;
    Request request_;
    Result result_;
    WorkerThread *current_ = nullptr;   // the worker of the running operation's stage
    bool running_ = false;
    bool dumpAfterInfo_ = false;        // the running Info is a Dump's or a ReadSave's first stage
    int offeredSize_ = 0;               // the size the last Info found
    QDate runDate_;                     // the day the running request started, for file names
    QHash<const ConsoleProfile *, QString> titles_;   // what names each console's next file
    QHash<const ConsoleProfile *, CartridgeHardware> hardware_;   // what each console's identified cartridge holds
};
