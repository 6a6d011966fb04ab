/*
 * Runs one operation at a time for a front end: start() records the request, clears the result and
 * hands the work to a worker thread kept per console, or to verify(), which works on the caller's
 * thread. Worker signals count only while their worker is the current one, and each run ends in
 * finish(), which emits the result. A dump that lacks a name or a size, or a save read that lacks
 * a name, runs Info first; infoEnded() then starts the second stage. Workers are reused, so their
 * settings are written anew before each start.
 */
#include "core/DumpSession.h"

#include <QDir>
#include <QFileInfo>

#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "core/DumpFileName.h"
#include "core/DumpJudgement.h"
#include "core/DumpReport.h"
#include "core/RomHashes.h"
#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "core/OutsideFile.h"
#include "core/SaveRamWorker.h"
#include "core/UserFolders.h"

#include <QDateTime>
#include "core/KnownDumpsLoader.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"

DumpSession::DumpSession(QObject *parent) : QObject(parent)
{
    // Its signals name a console by its profile, also across threads.
    qRegisterMetaType<const ConsoleProfile *>();
}

// A loader that still runs is moved out of this object, because a QThread must not be destroyed
// while its thread is running. A loader that has ended is simply destroyed with the session.
DumpSession::~DumpSession()
{
    // A list still loading is not waited for: the window closes at once.
    if (loader_ && loader_->isRunning())
        KnownDumpsLoader::keepUntilExit(std::move(loader_));
    // A run stuck on a dumper that does not answer cannot be ended; it is
    // left behind (cancelled) so that the program can still close.
    for (auto &entry : infoWorkers_)
        WorkerThread::endOrKeep(entry.second);
    for (auto &entry : dumpWorkers_)
        WorkerThread::endOrKeep(entry.second);
    for (auto &entry : saveRamWorkers_)
        WorkerThread::endOrKeep(entry.second);
}

// Makes the worker on first use, so a caller can connect to it before any run. The session keeps
// ownership. Verify has no worker of its own and gets the Info worker here.
WorkerThread *DumpSession::worker(const ConsoleProfile &console, Operation operation)
{
    if (operation == Operation::Dump)
        return &dumpWorker(console);
    if (operation == Operation::ReadSave || operation == Operation::WriteSave)
        return &saveRamWorker(console);
    return &infoWorker(console);
}

QString DumpSession::savesFolder()
{
    return userDataFolder() + QStringLiteral("/Harix/harix-dumper/saves");
}

SaveRamWorker &DumpSession::saveRamWorker(const ConsoleProfile &console)
{
    // The map slot is filled once per console and reused after that, so the signals are connected
    // exactly once; connecting on each call would deliver each signal several times.
    std::unique_ptr<SaveRamWorker> &slot = saveRamWorkers_[&console];
    if (!slot) {
        slot = console.makeSaveRamWorker(console);
        SaveRamWorker *worker = slot.get();
        connectWorker(worker);
        connect(worker, &QThread::finished, this, [this, worker] { operationWorkerEnded(worker); });
        connect(worker, &SaveRamWorker::saved, this, [this, worker](const QString &file, int size, uint crc) {
            // Read SRAM's file; Write SRAM's backup is told in the log.
            if (fromCurrentRun(worker) && worker->job == SaveRamWorker::Job::Read)
                fileSaved(file, size, crc);
        });
    }
    return *slot;
}

InfoWorker &DumpSession::infoWorker(const ConsoleProfile &console)
{
    std::unique_ptr<InfoWorker> &slot = infoWorkers_[&console];
    if (!slot) {
        slot = console.makeInfoWorker(console);
        InfoWorker *worker = slot.get();
        connectWorker(worker);
        connect(worker, &QThread::finished, this, [this, worker] { infoEnded(worker); });
        connect(worker, &InfoWorker::identified, this,
                [this, worker](const QString &title, int size, const QString &source, const QVariantMap &details) {
                    if (!fromCurrentRun(worker))
                        return;
                    const ConsoleProfile &profile = worker->profile();
                    // The title is stored before the signal goes out, so a slot that asks for
                    // proposedPath() already gets the new name.
                    takeTitle(&profile, title);
                    emit identified(&profile, title, size, source, details);
                    // Only a size that the profile accepts becomes the automatic one; any other
                    // size is still told through identified.
                    if (profile.offersRomSize(size)) {
                        offeredSize_ = size;
                        emit sizeOffered(&profile, size);
                    }
                });
        // This overwrites a size taken from identified, so the last one told wins; infoEnded()
        // reads it when the request gave none.
        connect(worker, &InfoWorker::size_found, this, [this, worker](int size) {
            if (!fromCurrentRun(worker))
                return;
            offeredSize_ = size;
            emit sizeOffered(&worker->profile(), size);
        });
    }
    return *slot;
}

DumpWorker &DumpSession::dumpWorker(const ConsoleProfile &console)
{
    std::unique_ptr<DumpWorker> &slot = dumpWorkers_[&console];
    if (!slot) {
        slot = console.makeDumpWorker(console);
        DumpWorker *worker = slot.get();
        connectWorker(worker);
        connect(worker, &QThread::finished, this, [this, worker] { operationWorkerEnded(worker); });
        connect(worker, &DumpWorker::saved, this, [this, worker](const QString &file, int size, uint crc) {
            if (fromCurrentRun(worker))
                fileSaved(file, size, crc);
        });
        connect(worker, &DumpWorker::read_report, this,
                [this, worker](int reads, const QVariantList &unstable, int unstableBytes, const QStringList &lines,
                               int blockSize) {
                    if (!fromCurrentRun(worker))
                        return;
                    // The result is filled piece by piece as signals arrive and goes out only with
                    // finish().
                    result_.reads = reads;
                    result_.romSize = worker->rom_size;
                    result_.blockSize = blockSize;
                    result_.unstable = unstable;
                    result_.unstableBytes = unstableBytes;
                    result_.suspectLines = lines;
                });
        connect(worker, &DumpWorker::trusted, this, [this, worker](int level, const QStringList &reasons) {
            if (!fromCurrentRun(worker))
                return;
            // The level crosses the signal as an int and is cast back here. A level still None at
            // the end of the run is turned into failed trust by finish().
            result_.trust.level = DumpTrust::Level(level);
            result_.trust.reasons = reasons;
        });
        connect(worker, &DumpWorker::verdict, this,
                [this, worker](const QString &name, const QString &source, const QString &sha1) {
                    if (!fromCurrentRun(worker))
                        return;
                    // A list's name for the dump names the next file of this
                    // cartridge.
                    if (!name.isEmpty())
                        titles_[&worker->profile()] = name;
                    emit verdict(name, source, sha1);
                });
    }
    return *slot;
}

// Connects the signals that all three kinds of worker share. Those sent from the worker's thread
// are queued to this object's thread in the order sent, so what a run tells before it ends is in
// result_ by the time its finished signal is handled.
void DumpSession::connectWorker(WorkerThread *worker)
{
    connect(worker, &WorkerThread::hashed, this,
            [this, worker](const QString &md5, const QString &sha1, const QString &sha256) {
                if (!fromCurrentRun(worker))
                    return;
                result_.md5 = md5;
                result_.sha1 = sha1;
                result_.sha256 = sha256;
            });
    connect(worker, &WorkerThread::hardware_found, this, [this, worker](const CartridgeHardware &hardware) {
        if (!fromCurrentRun(worker))
            return;
        // Kept past the run that found it: entryMapper() and entrySave() use it for later dumps
        // and save operations, until startInfo() removes it.
        hardware_[&worker->profile()] = hardware;
        emit hardwareIdentified(&worker->profile(), hardware);
    });
    connect(worker, &WorkerThread::report_saved, this, [this, worker](const QString &path) {
        if (fromCurrentRun(worker))
            result_.report = path;
    });
    connect(worker, &WorkerThread::log, this, [this, worker](const QString &text) {
        if (fromCurrentRun(worker))
            emit logLine(text);
    });
    connect(worker, &WorkerThread::set_progress, this, [this, worker](int done, int total) {
        if (fromCurrentRun(worker))
            emit progress(done, total);
    });
    connect(worker, &WorkerThread::dumper_found, this,
            [this, worker](const QString &drive, const QString &label, const QString &firmware) {
                if (fromCurrentRun(worker))
                    emit dumperFound(drive, label, firmware);
            });
    connect(worker, &WorkerThread::header, this, [this, worker](const QVariantMap &facts) {
        if (!fromCurrentRun(worker))
            return;
        // Without a table's name, the header's title names the file.
        if (titles_.value(&worker->profile()).isEmpty())
            takeTitle(&worker->profile(), facts.value(QStringLiteral("title")).toString());
        emit headerFound(facts);
    });
}

// A signal may still be queued when cancel() gives its run up, and arrives after finish() has
// cleared running_ and current_. This test drops it, so that it cannot alter a result already
// sent.
bool DumpSession::fromCurrentRun(const WorkerThread *worker) const
{
    return running_ && worker == current_ && !worker->isAbandoned();
}

// The lists load on their own thread, and the session counts as busy meanwhile, so start() refuses
// requests until they are in place. With no list remembered, knownDumpsLoaded is emitted at once
// and no change of the busy state is told.
void DumpSession::loadRememberedKnownDumps()
{
    if (isBusy())
        return;
    const QStringList paths = savedKnownDumpLists();
    if (paths.isEmpty()) {
        emit knownDumpsLoaded();
        return;
    }
    loader_ = std::make_unique<KnownDumpsLoader>(paths);
    connect(loader_.get(), &KnownDumpsLoader::loading, this, &DumpSession::knownDumpsLoading);
    connect(loader_.get(), &QThread::finished, this, [this] {
        // Moving the loader into a local empties loader_, so isBusy() no longer counts it when the
        // signals below go out. The loader is destroyed when this lambda returns.
        const std::unique_ptr<KnownDumpsLoader> done = std::move(loader_);
        // QThread emits finished shortly before its thread has really ended; wait() sees the end
        // out before the object is destroyed.
        done->wait();
        lists_.adopt(done->entries());
        emit knownDumpsLoaded();
        if (!isBusy())
            emit busyChanged(false);
    });
    emit busyChanged(true);
    loader_->start();
}

// When this returns false, finish() has already told the outcome, so the caller has nothing left
// to do but return. Info judges no image and skips the lists.
bool DumpSession::loadRequestedKnownDumps()
{
    if (request_.operation == Operation::Info)
        return true;
    // A list named in the request must load: the first one that cannot ends the run, with the
    // reason left in result_.error.
    for (const QString &path : request_.knownDumpFiles) {
        if (!lists_.add(path, false, &result_.error)) {
            finish(Outcome::ListUnreadable);
            return false;
        }
    }
    if (!request_.rememberedKnownDumps)
        return true;
    lists_.loadRemembered();
    // A remembered list that went bad is passed over, not fatal.
    for (const KnownDumpLists::Entry &entry : lists_.entries()) {
        if (!entry.list)
            emit knownDumpsLeftOut(entry.error);
    }
    return true;
}

// The threads are asked as well as running_: after cancel() gives up a stalled run, running_ is
// false while its thread may still wait on the dumper, and a new run must not start beside it.
bool DumpSession::isBusy() const
{
    if (running_ || loader_)
        return true;
    for (const auto &entry : infoWorkers_) {
        if (entry.second->isRunning())
            return true;
    }
    for (const auto &entry : dumpWorkers_) {
        if (entry.second->isRunning())
            return true;
    }
    for (const auto &entry : saveRamWorkers_) {
        if (entry.second->isRunning())
            return true;
    }
    return false;
}

// False means only that the request was not taken, for want of a console or because the session is
// busy. True says nothing of success: the run may have failed already, and finished may have been
// emitted before this returns.
bool DumpSession::start(const Request &request)
{
    if (!request.console || isBusy())
        return false;
    request_ = request;
    result_ = Result();
    result_.operation = request.operation;
    // Taken once per run, so a run that passes midnight uses the same day in the first name and in
    // the one made after the read.
    runDate_ = QDate::currentDate();
    running_ = true;
    dumpAfterInfo_ = false;
    emit busyChanged(true);
    if (!loadRequestedKnownDumps())
        return true;

    switch (request.operation) {
    case Operation::Verify:
        verify();
        break;
    case Operation::Info:
        startInfo();
        break;
    case Operation::WriteSave:
        result_.file = request.file;
        // For a write the file is the source, so destinationReady() is not asked. Info is not run
        // either: the title and the hardware are those of an earlier run, if there was one.
        startSaveRam(request.file);
        break;
    case Operation::ReadSave:
        if (!request.file.isEmpty()) {
            if (destinationReady(request.file))
                startSaveRam(request.file);
        } else {
            // Info names the file after the cartridge.
            dumpAfterInfo_ = true;
            startInfo();
        }
        break;
    case Operation::Dump:
        // A file that cannot be saved stops the dump before anything is read.
        if (!request.file.isEmpty() && !destinationReady(request.file)) {
            // destinationReady() has already ended the run with its outcome.
            break;
        } else if (request.romSize == 0 || request.file.isEmpty()) {
            // Info names the file and finds the size that auto takes.
            dumpAfterInfo_ = true;
            startInfo();
        } else {
            // With both a file and a size given, Info is skipped, so the mapper can come only from
            // the request or from hardware that an earlier run identified.
            startDump(request.file, request.romSize);
        }
        break;
    }
    return true;
}

void DumpSession::startInfo()
{
    // The cartridge may have been swapped: what names the next file comes
    // from this run.
    titles_.remove(request_.console);
    hardware_.remove(request_.console);
    offeredSize_ = 0;
    InfoWorker &worker = infoWorker(*request_.console);
    worker.mapper_choice = request_.mapper;
    // From here on only this worker's signals count. When a second stage follows, current_ moves
    // on to that stage's worker.
    current_ = &worker;
    worker.prepareStart();
    worker.start(QThread::NormalPriority);
}

// Ends an Info run, or starts the second stage when dumpAfterInfo_ is set. In that case finish()
// is not called here on success, so running_ stays true and the front end sees one single run.
void DumpSession::infoEnded(InfoWorker *worker)
{
    if (worker != current_ || !running_ || worker->isAbandoned())
        return workerReturned(worker);
    switch (worker->outcome()) {
    case WorkerThread::Outcome::NoDumper:
        return finish(Outcome::NoDumper);
    case WorkerThread::Outcome::DumperInUse:
        return finish(Outcome::DumperInUse);
    case WorkerThread::Outcome::Cancelled:
        return finish(Outcome::Cancelled);
    case WorkerThread::Outcome::Failed:
        // The cartridge could not be readied for its mapper: nothing to dump.
        result_.error = worker->failure();
        return finish(Outcome::Failed);
    default:
        break;
    }
    // The flag may be set after the worker last looked at it, so a run that ended as Done can
    // still have been cancelled; without this test the dump would start all the same.
    if (worker->cancel_flag.load() != 0)
        return finish(Outcome::Cancelled);
    if (!dumpAfterInfo_)
        return finish(Outcome::Done);

    if (request_.operation == Operation::ReadSave) {
        const QString path = fileNamedAfterCartridge(QStringLiteral("srm"));
        if (destinationReady(path))
            startSaveRam(path);
        return;
    }
    // The size the user gave, else the one Info found: the table's, else
    // the one the cartridge itself tells.
    const int romSize = request_.romSize != 0 ? request_.romSize : offeredSize_;
    // Neither the request nor the cartridge gave a size, so the run ends before a dump of 0 bytes
    // is started.
    if (romSize == 0)
        return finish(Outcome::SizeUnknown);
    const QString path =
        request_.file.isEmpty() ? fileNamedAfterCartridge(request_.console->dumpExtension()) : request_.file;
    // A path from the request was already tested in start() and is tested again now that Info has
    // taken its time; a name made here is tested for the first time.
    if (destinationReady(path))
        startDump(path, romSize);
}

void DumpSession::startDump(const QString &path, int romSize)
{
    result_.file = path;
    // As the window shows it: a line break in a name starts no line.
    emit logLine(tr("Reading data from ROM to file:") + QLatin1Char('\n') + visiblePath(path));
    DumpWorker &worker = dumpWorker(*request_.console);
    worker.file_name = path;
    worker.rom_size = romSize;
    // The request's mapper wins; without one, the mapper of the identified hardware is passed, or
    // an empty string for no choice.
    worker.mapper_choice = request_.mapper.isEmpty() ? entryMapper() : request_.mapper;
    worker.replace_existing = request_.replace;
    worker.read_policy = request_.readPolicy;
    worker.known_dumps = lists_.loaded();
    worker.report_hashes = request_.reportHashes;
    // Output to a descriptor leaves no file for a report to lie beside, so none is written then.
    worker.write_report = request_.writeReport && request_.outputFd < 0;
    prepareOutput(worker, request_.console->dumpExtension());
    current_ = &worker;
    worker.prepareStart();
    worker.start(QThread::NormalPriority);
}

// Shared by dump and save workers: turns the worker's outcome into the session's and ends the run.
// The closing line is logged before finish(), so it is out before the front end gets the result.
void DumpSession::operationWorkerEnded(WorkerThread *worker)
{
    if (worker != current_ || !running_ || worker->isAbandoned())
        return workerReturned(worker);
    // A dump's or a save's run ends with its closing line.
    const WorkerThread::Outcome outcome = worker->outcome();
    emit logLine(outcome == WorkerThread::Outcome::Done ? tr(">Success!") : tr(">Operation failure."));
    if (outcome != WorkerThread::Outcome::Done)
        result_.error = worker->failure();
    switch (outcome) {
    case WorkerThread::Outcome::Done:
        return finish(Outcome::Done);
    case WorkerThread::Outcome::NoDumper:
        return finish(Outcome::NoDumper);
    case WorkerThread::Outcome::DumperInUse:
        return finish(Outcome::DumperInUse);
    case WorkerThread::Outcome::SaveFailed:
        return finish(Outcome::SaveFailed);
    case WorkerThread::Outcome::InvalidSize:
        return finish(Outcome::InvalidSize);
    case WorkerThread::Outcome::Cancelled:
        return finish(Outcome::Cancelled);
    case WorkerThread::Outcome::Failed:
        // Failed is handled after the switch. Having no default lets the compiler warn when an
        // outcome is added and not handled here.
        break;
    }
    finish(Outcome::Failed);
}

// crcKnown stays false, so the field is left in the name: "{title} {crc32}" with the title Game
// and the extension srm gives "Game {crc32}.srm". prepareOutput() provides for the final name.
// Without a title, dumpFileName() puts "cartridge" in its place.
QString DumpSession::fileNamedAfterCartridge(const QString &extension) const
{
    DumpNameFields fields;
    fields.title = titles_.value(request_.console);
    fields.console = request_.console->key;
    fields.date = runDate_;
    const QString nameTemplate = request_.nameTemplate.isEmpty() ? defaultNameTemplate() : request_.nameTemplate;
    const QString name = dumpFileName(nameTemplate, fields, extension);
    return request_.folder.isEmpty() ? name : QDir(request_.folder).filePath(name);
}

void DumpSession::prepareOutput(WorkerThread &worker, const QString &extension) const
{
    worker.output_fd = request_.outputFd;
    // The worker is reused, so a callback from an earlier run must be cleared, or it could name
    // this run's file after the earlier cartridge.
    worker.name_after_read = nullptr;
    // The path set beforehand stands when the output goes to a descriptor, when the request names
    // the file, or when the template has no {crc32}.
    if (request_.outputFd >= 0 || !request_.file.isEmpty() || !nameTemplateNeedsCrc(request_.nameTemplate))
        return;
    DumpNameFields fields;
    fields.title = titles_.value(request_.console);
    fields.console = request_.console->key;
    fields.date = runDate_;
    // Called on the worker's thread: it holds copies only.
    worker.name_after_read = [fields, nameTemplate = request_.nameTemplate, folder = request_.folder,
                              extension](quint32 crc32) mutable {
        // `fields` is the lambda's own copy, which `mutable` allows it to change; a CRC of 0x1A2B
        // puts 00001a2b into the name.
        fields.crc32 = crc32;
        fields.crcKnown = true;
        const QString name = dumpFileName(nameTemplate, fields, extension);
        return folder.isEmpty() ? name : QDir(folder).filePath(name);
    };
}

void DumpSession::startSaveRam(const QString &path)
{
    result_.file = path;
    SaveRamWorker &worker = saveRamWorker(*request_.console);
    const bool write = request_.operation == Operation::WriteSave;
    worker.job = write ? SaveRamWorker::Job::Write : SaveRamWorker::Job::Read;
    worker.file_name = path;
    // What the user gave; else what the identified cartridge's entry says.
    const SaveChoice entry = entrySave();
    worker.save_type = request_.saveType != SaveType::Auto ? request_.saveType : entry.type;
    // The entry's size holds only for the entry's own type. With an entry of 8192 bytes, Auto or
    // the same type gives 8192, another type gives 0, and a size in the request wins in each case.
    const bool entryFits = request_.saveType == SaveType::Auto || request_.saveType == entry.type;
    worker.ram_size = request_.ramSize != 0 ? request_.ramSize : entryFits ? int(entry.bytes) : 0;
    if (request_.ramSize == 0 && entryFits && entry.bytes != 0)
        emit logLine(tr("Save RAM: %1 bytes, as the built-in list knows this cartridge.").arg(entry.bytes));
    worker.replace_existing = request_.replace;
    worker.write_report = request_.writeReport && request_.outputFd < 0;
    if (write) {
        // A write does not go through prepareOutput(), so the descriptor and the callback that an
        // earlier read may have left in this worker are cleared here.
        worker.output_fd = -1;
        worker.name_after_read = nullptr;
        // The cartridge's earlier save is kept under its name and the time.
        QString name = dumpFileName(titles_.value(request_.console), QStringLiteral("srm"));
        // Takes off the four characters of ".srm" so that the time can stand between name and
        // extension. The time is UTC down to the millisecond, which keeps two writes within one
        // second from sharing a backup name.
        name.chop(4);
        QDir().mkpath(savesFolder());
        worker.backup_file = QDir(savesFolder()).filePath(
            name + QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
            QStringLiteral(".srm"));
        emit logLine(tr("Writing the save RAM from file:") + QLatin1Char('\n') + visiblePath(path));
    } else {
        prepareOutput(worker, QStringLiteral("srm"));
        emit logLine(tr("Reading the save RAM to file:") + QLatin1Char('\n') + visiblePath(path));
    }
    current_ = &worker;
    worker.prepareStart();
    worker.start(QThread::NormalPriority);
}

// Handles the end of a thread whose run is already over. While it was running, isBusy() kept
// finish() from announcing the idle state, so that is made up for here.
void DumpSession::workerReturned(WorkerThread *worker)
{
    // A run given up on a dumper that did not answer has returned at last.
    if (worker->isAbandoned())
        emit logLine(tr("The dumper answered again."));
    if (!isBusy())
        emit busyChanged(false);
}

// Acts on a run only; lists being loaded are not stopped. A run that is not stalled is merely
// asked to stop, and its result comes later through its finished signal.
void DumpSession::cancel()
{
    if (!running_ || !current_)
        return;
    WorkerThread *worker = current_;
    worker->canceled();
    // A run waiting on a dumper that does not answer is given up at once;
    // any other run stops at its next check of the cancel flag.
    if (!worker->isStalled() || worker->isAbandoned())
        return;
    // From here on the worker's own signals are dropped, so the closing lines it would have led to
    // are logged below in its place.
    worker->abandon();
    if (qobject_cast<DumpWorker *>(worker)) {
        emit logLine(tr("Dump cancelled."));
        emit logLine(tr("Nothing was saved to ") + visiblePath(result_.file));
        emit logLine(tr(">Operation failure."));
    } else if (qobject_cast<SaveRamWorker *>(worker)) {
        emit logLine(tr("Save RAM operation cancelled."));
        emit logLine(tr(">Operation failure."));
    } else {
        emit logLine(tr("Info cancelled."));
    }
    finish(Outcome::Cancelled);
    emit logLine(tr("No new operation can start until the dumper answers."));
}

// Ends the run itself when it returns false, so callers only have to return. The path goes into
// the result first, so that a failure names the file too.
bool DumpSession::destinationReady(const QString &path)
{
    result_.file = path;
    if (request_.outputFd >= 0)
        return true;
    if (!request_.replace && QFileInfo::exists(path)) {
        finish(Outcome::FileExists);
        return false;
    }
    // A folder, a missing folder, a link to nothing, or a device, FIFO or
    // socket (in the file's place or in its report's) is told now, not after
    // minutes of reading; the saves check again.
    std::string why;
    // The report replaces an earlier one even when the request forbids replacing the dump, as
    // saveBeside() does, so its path is tested for being replaceable. Either test leaves its
    // reason in `why`.
    if (checkSaveTarget(path.toStdString(), request_.replace ? Existing::Replace : Existing::Keep, &why) &&
        (!request_.writeReport || checkReplaceable(DumpReport::pathFor(path).toStdString(), &why)))
        return true;
    result_.error = QString::fromStdString(why);
    emit logLine(tr("Save file error.") + visiblePath(path));
    emit logLine(visibleText(result_.error));
    emit logLine(tr(">Operation failure."));
    finish(Outcome::SaveFailed);
    return false;
}

// Needs neither a worker nor a dumper: reading, hashing and judging happen within start(), so
// finished is emitted before start() returns.
void DumpSession::verify()
{
    const ConsoleProfile &console = *request_.console;
    result_.file = request_.file;
    // No ROM of the console is larger than its largest size; a FIFO or a
    // device is no saved ROM and is never waited on.
    QByteArray bytes;
    QString why;
    if (!readOutsideFile(request_.file, console.largestRomSize(), &bytes, &why)) {
        result_.error = why;
        emit logLine(tr("The file cannot be verified: ") + visibleText(why));
        return finish(Outcome::Unreadable);
    }
    const auto *rom = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());

    const RomHashes hashes = romHashesOf(rom, size);
    const uint32_t crc = hashes.crc32;
    const DumpJudgement judgement = judgeImage(console, lists_.loaded(), rom, size, crc, hashes.sha1);
    result_.md5 = hexOf(hashes.md5);
    result_.sha1 = hexOf(hashes.sha1);
    result_.sha256 = hexOf(hashes.sha256);
    // A file that is shorter than its header's ROM is a cut dump; there is
    // no cartridge here to tell an overstating header.
    TrustFacts facts = judgement.trustFacts(size);
    // A repeat found in the image takes precedence. Otherwise a header that states 1048576 bytes
    // over a file of 524288 sets shownSize to 1048576, which adds the disagreement line and counts
    // in the trust level.
    if (facts.shownSize == 0 && judgement.header.found && judgement.header.romSize > size)
        facts.shownSize = judgement.header.romSize;
    QStringList lines = headerLines(console.headerNameLines(judgement.header), judgement.header);
    if (facts.shownSize != 0)
        lines << sizeDisagreementLine(facts.shownSize, false, uint32_t(size));
    // The judgement's lines come last and close with the verdict, so the verdict is the last line
    // logged.
    for (const QString &line : lines + judgement.lines())
        emit logLine(line);
    emit romFile(request_.file, bytes.size(), crc);
    emit verdict(judgement.verdict.name, judgement.verdict.source, QString::fromLatin1(judgement.verdict.sha1));
    if (judgement.header.found)
        emit headerFound(judgement.headerFacts());
    result_.trust = classifyTrust(facts);
    finish(Outcome::Done);
}

// Each accepted run ends here. The running state is cleared before finished is emitted, so a slot
// already sees the run as over.
void DumpSession::finish(Outcome outcome)
{
    running_ = false;
    current_ = nullptr;
    dumpAfterInfo_ = false;
    result_.outcome = outcome;
    // A Dump or a Verify that ended otherwise saved (or read) nothing that
    // could be trusted.
    const bool judges = result_.operation == Operation::Dump || result_.operation == Operation::Verify;
    if (judges && outcome != Outcome::Done)
        result_.trust = failedTrust(failureReason(outcome));
    else if (judges && result_.trust.level == DumpTrust::Level::None)
        result_.trust = failedTrust(tr("The dump ended without a verdict."));
    emit finished(result_);
    // Asked again after the signal, because a slot may have started the next run or an abandoned
    // thread may still be running; in both cases the session is not idle.
    if (!isBusy())
        emit busyChanged(false);
}

// Done gives an empty text, which finish() does not ask for. The switch has no default, so the
// compiler can warn about an outcome without a reason.
QString DumpSession::failureReason(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Done:
        break;
    case Outcome::Failed:
        return tr("The dump failed; nothing was saved.");
    case Outcome::NoDumper:
        return tr("No dumper was found; nothing was read.");
    case Outcome::DumperInUse:
        return tr("The dumper is in use by another program; nothing was read.");
    case Outcome::SaveFailed:
        return tr("The file could not be saved.");
    case Outcome::FileExists:
        return tr("The file exists and may not be replaced; nothing was read.");
    case Outcome::Cancelled:
        return tr("Cancelled; nothing was saved.");
    case Outcome::InvalidSize:
        return tr("The ROM size is not valid; nothing was read.");
    case Outcome::SizeUnknown:
        return tr("The ROM size is not known; nothing was read.");
    case Outcome::Unreadable:
        return tr("The file cannot be read as a ROM image.");
    case Outcome::ListUnreadable:
        return tr("A list of known dumps cannot be read; nothing was done.");
    }
    return {};
}

// An empty title is stored as well and so wipes an earlier one; on reading back it counts the same
// as no title.
void DumpSession::takeTitle(const ConsoleProfile *console, const QString &title)
{
    titles_[console] = title;
}

// The path set when the run started is replaced by the one the worker saved to, since a name with
// {crc32} is final only after the read.
void DumpSession::fileSaved(const QString &file, int size, uint crc32)
{
    // The line carries the file itself: a front end links it by that, not
    // by its words.
    result_.file = file;
    emit logLine(tr("Save file success.") + visiblePath(file), file);
    emit romFile(file, size, crc32);
}

QString DumpSession::proposedPath(const ConsoleProfile &console, const QString &folder,
                                  const QString &extension) const
{
    const QString title = titles_.value(&console);
    // Without a title the folder alone is returned; dumpFileName() would propose "cartridge"
    // instead.
    if (title.isEmpty())
        return folder;
    return QDir(folder).filePath(dumpFileName(title, extension.isEmpty() ? console.dumpExtension() : extension));
}

CartridgeHardware DumpSession::cartridgeHardware(const ConsoleProfile &console) const
{
    // value() gives a default-built hardware when nothing was identified, and adds no entry to the
    // map.
    return hardware_.value(&console);
}

QString DumpSession::entryMapper() const
{
    // The plain mapper is no choice: the cartridge's own bytes still tell.
    const ConsoleProfile &console = *request_.console;
    const QString mapper = hardware_.value(&console).mapper;
    // Only an index above 0 is passed on; index 0, the plain mapper, gives an empty string like no
    // mapper at all.
    return console.mapperIndex(mapper) > 0 ? mapper : QString();
}

SaveChoice DumpSession::entrySave() const
{
    const ConsoleProfile &console = *request_.console;
    const CartridgeHardware hardware = hardware_.value(&console);
    // Hardware that was not identified, or a console without the saveOfHardware function, gives a
    // default choice; calling the empty function would fail.
    return hardware.known() && console.saveOfHardware ? console.saveOfHardware(hardware) : SaveChoice{};
}
