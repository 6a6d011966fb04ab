#include "cli/CliRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <csignal>
#include <cstdio>

#include "core/DumpFileName.h"
#include "cli/ExitCodes.h"
#include "core/CartridgeHeader.h"
#include "core/ClientSettings.h"
#include "core/KnownDumps.h"
#include "core/Verdict.h"
#include "core/OptionTables.h"
#include "core/VisibleText.h"
#include "device/DeviceLink.h"
#include "md/MdWorkers.h"
#include "sms/SmsWorkers.h"

CliRun::CliRun(const CliOptions &options, bool showProgress, QObject *parent)
    : QObject(parent), options_(options), progress_(stderr, showProgress), report_(options.console)
{
    const bool md = options.console == CONSOLE_MD;
    info_ = md ? std::unique_ptr<InfoWorker>(new mdThreadInfo) : std::unique_ptr<InfoWorker>(new smsThreadInfo);
    dump_ = md ? std::unique_ptr<DumpWorker>(new mdThreadDump) : std::unique_ptr<DumpWorker>(new smsThreadDump);
    connectWorker(info_.get());
    connectWorker(dump_.get());
    connect(info_.get(), &QThread::finished, this, &CliRun::infoFinished);
    connect(dump_.get(), &QThread::finished, this, &CliRun::dumpFinished);
    connect(info_.get(), &InfoWorker::identified, this, [this](const QString &title, int size, const QString &source) {
        title_ = title;
        identifiedSize_ = size;
        report_.setCartridge(title, size, source);
    });
    connect(info_.get(), &InfoWorker::size_found, this, [this](int size) { cartridgeSize_ = size; });
    connect(dump_.get(), &DumpWorker::saved, this,
            [this](const QString &file, int size, uint crc) { report_.setSaved(file, size, crc); });
    connect(dump_.get(), &DumpWorker::verdict, this,
            [this](const QString &name, const QString &source, const QString &sha1) {
                report_.setVerdict(name, source, sha1);
                verified_ = !name.isEmpty();
            });
}

CliRun::~CliRun()
{
    // A run stuck on a dumper that does not answer does not keep the program.
    WorkerThread::endOrKeep(info_);
    WorkerThread::endOrKeep(dump_);
}

void CliRun::connectWorker(WorkerThread *worker)
{
    connect(worker, &WorkerThread::log, this, &CliRun::printLine);
    connect(worker, &WorkerThread::set_progress, this, &CliRun::showProgress);
    connect(worker, &WorkerThread::dumper_found, this,
            [this](const QString &drive, const QString &label, const QString &firmware) {
                report_.setDevice(drive, label, firmware);
            });
    connect(worker, &WorkerThread::header, this, [this](const QVariantMap &facts) {
        report_.setHeader(facts);
        headerTitle_ = facts.value(QStringLiteral("title")).toString();
        // Info's facts carry "checksum_ok" as null: not checked, no mismatch.
        const QVariant checksumOk = facts.value(QStringLiteral("checksum_ok"));
        checksumMismatch_ = !checksumOk.isNull() && !checksumOk.toBool();
    });
}

bool CliRun::loadKnownDumps()
{
    const auto load = [this](const QString &path, QString *error) {
        auto list = std::make_shared<KnownDumpList>();
        if (!list->load(path, error))
            return false;
        knownDumps_.append(list);
        return true;
    };
    QString error;
    for (const QString &path : options_.dats) {
        if (!load(path, &error)) {
            finish(exitcode::kUsage, visibleText(error));
            return false;
        }
    }
    // A remembered list that went bad is passed over, not fatal.
    if (options_.savedDats) {
        for (const QString &path : savedKnownDumpLists()) {
            if (!load(path, &error))
                std::fprintf(stderr, "harix-dump: list of known dumps left out: %s\n",
                             visibleText(error).toUtf8().constData());
        }
    }
    return true;
}

void CliRun::start()
{
    if (options_.command != CliOptions::Command::Info && !loadKnownDumps())
        return;
    if (options_.command == CliOptions::Command::Verify)
        return verify();
    const bool dump = options_.command == CliOptions::Command::Dump;
    if (dump && !options_.file.isEmpty() && refuseExisting(options_.file))
        return;
    // Info also names the file and finds the size that auto takes.
    if (!dump || options_.romSize == 0 || options_.file.isEmpty())
        startInfo();
    else
        startDump(options_.file, options_.romSize);
}

bool CliRun::refuseExisting(const QString &path)
{
    if (options_.force || !QFileInfo::exists(path))
        return false;
    finish(exitcode::kNotSaved, QStringLiteral("%1 exists; give --force to replace it").arg(visibleText(path)));
    return true;
}

void CliRun::verify()
{
    QFile file(options_.file);
    // Twice the largest ROM is room enough for any image; more is no ROM.
    const qint64 limit = 2 * qint64(largestOption(romSizeOptions(options_.console)));
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return finish(exitcode::kFailed,
                      QStringLiteral("%1 cannot be read as a ROM image").arg(visibleText(options_.file)));
    const QByteArray bytes = file.readAll();
    const auto *rom = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());

    const HeaderSummary header = readHeader(options_.console, rom, size);
    const ChecksumCheck check = checkChecksum(options_.console, rom, size);
    const uint32_t crc = calcCrc32(rom, size);
    const Verdict verdict = judgeDump(knownDumps_, size, crc, sha1Of(rom, size), dump_->builtInLookup());
    for (const QString &line : headerLines(options_.console, header) + checksumLines(check))
        printLine(line);
    printLine(verdict.line);
    report_.setSaved(options_.file, bytes.size(), crc);
    report_.setVerdict(verdict.name, verdict.source, QString::fromLatin1(verdict.sha1));
    if (header.found) {
        QVariantMap facts = headerFacts(header);
        facts.insert(QStringLiteral("checksum_ok"), check.result == ChecksumCheck::Result::Ok);
        report_.setHeader(facts);
    }
    if (check.result == ChecksumCheck::Result::Mismatch)
        return finish(exitcode::kBadChecksum, QStringLiteral("the header's checksum does not match the file"));
    if (options_.requireVerified && verdict.name.isEmpty())
        return finish(exitcode::kBadChecksum, QStringLiteral("the file is no known dump"));
    finish(exitcode::kDone);
}

void CliRun::startInfo()
{
    info_->prepareStart();
    info_->start();
}

void CliRun::infoFinished()
{
    if (finished_)
        return;
    if (stopSignal_)
        return finish(stoppedCode(), QStringLiteral("cancelled"));
    switch (info_->outcome()) {
    case WorkerThread::Outcome::NoDumper:
        return finish(exitcode::kNoDumper, QStringLiteral("no dumper found"));
    case WorkerThread::Outcome::DumperInUse:
        return finish(exitcode::kNoDumper, QStringLiteral("the dumper is in use by another program"));
    default:
        break;
    }
    if (options_.command == CliOptions::Command::Info)
        return finish(exitcode::kDone);

    // auto: the size that Info preselects in the window, if any: the table's,
    // else the one the cartridge itself tells.
    int romSize = options_.romSize;
    if (romSize == 0 && identifiedSize_ > 0 && hasOption(romSizeOptions(options_.console), identifiedSize_))
        romSize = identifiedSize_;
    if (romSize == 0)
        romSize = cartridgeSize_;
    if (romSize == 0)
        return finish(exitcode::kUsage, QStringLiteral("the ROM size is not known: give it with --size KB"));
    const QString title = title_.isEmpty() ? headerTitle_ : title_;
    const QString path = options_.file.isEmpty() ? dumpFileName(title, options_.console) : options_.file;
    if (!refuseExisting(path))
        startDump(path, romSize);
}

void CliRun::startDump(const QString &path, int romSize)
{
    printLine(tr("Reading data from ROM to file:"));
    printLine(visibleText(path));   // as the window shows it: a line break in a name starts no line
    dump_->file_name = path;
    dump_->rom_size = romSize;
    dump_->replace_existing = options_.force;
    dump_->verify_read = options_.verifyRead;
    dump_->known_dumps = knownDumps_;
    dump_->report_sha1 = true;   // the JSON report carries it
    dump_->prepareStart();
    dump_->start();
}

void CliRun::dumpFinished()
{
    if (finished_)
        return;
    const WorkerThread::Outcome outcome = dump_->outcome();
    printLine(outcome == WorkerThread::Outcome::Done ? tr(">Success!") : tr(">Operation failure."));
    switch (outcome) {
    case WorkerThread::Outcome::Done:
        if (checksumMismatch_)
            return finish(exitcode::kBadChecksum, QStringLiteral("the header's checksum does not match the dump"));
        if (options_.requireVerified && !verified_)
            return finish(exitcode::kBadChecksum, QStringLiteral("the dump is no known dump"));
        return finish(exitcode::kDone);
    case WorkerThread::Outcome::NoDumper:
        return finish(exitcode::kNoDumper, QStringLiteral("no dumper found"));
    case WorkerThread::Outcome::DumperInUse:
        return finish(exitcode::kNoDumper, QStringLiteral("the dumper is in use by another program"));
    case WorkerThread::Outcome::SaveFailed:
        return finish(exitcode::kNotSaved, QStringLiteral("the file could not be saved"));
    case WorkerThread::Outcome::InvalidSize:
        return finish(exitcode::kUsage, QStringLiteral("invalid ROM size"));
    case WorkerThread::Outcome::Cancelled:
        return finish(stopSignal_ ? stoppedCode() : exitcode::kFailed, QStringLiteral("cancelled; nothing was saved"));
    case WorkerThread::Outcome::Failed:
        break;
    }
    finish(exitcode::kFailed, QStringLiteral("the dump failed; nothing was saved"));
}

void CliRun::stop(int signalNumber)
{
    if (finished_)
        return;
    stopSignal_ = signalNumber;
    WorkerThread *running = info_->isRunning() ? static_cast<WorkerThread *>(info_.get())
                            : dump_->isRunning() ? static_cast<WorkerThread *>(dump_.get())
                                                 : nullptr;
    if (!running)
        return finish(stoppedCode(), QStringLiteral("cancelled"));
    running->canceled();
    // A run waiting on a dumper that does not answer is given up at once.
    if (running->isStalled()) {
        running->abandon();
        finish(stoppedCode(), QStringLiteral("cancelled; nothing was saved"));
    }
}

int CliRun::stoppedCode() const
{
    return stopSignal_ == SIGTERM ? exitcode::kTerminated : exitcode::kInterrupted;
}

void CliRun::printLine(const QString &text)
{
    const auto *worker = qobject_cast<const WorkerThread *>(sender());
    if (options_.json || finished_ || (worker && worker->isAbandoned()))
        return;
    progress_.clear();
    // The window's lines as plain text: a line break inside one starts a line.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stdout, "%s\n", lines.toUtf8().constData());
    std::fflush(stdout);
}

void CliRun::showProgress(int done, int total)
{
    // (1, 1) closes a run; it is not progress.
    if (total > 1 && !finished_)
        progress_.update(done, total);
}

void CliRun::finish(int code, const QString &error)
{
    if (finished_)
        return;
    finished_ = true;
    progress_.clear();
    if (options_.json) {
        const QJsonDocument document(report_.toJson(code, error));
        std::fprintf(stdout, "%s\n", document.toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    if (code != exitcode::kDone && !error.isEmpty())
        std::fprintf(stderr, "harix-dump: %s\n", error.toUtf8().constData());
    QCoreApplication::exit(code);
}
