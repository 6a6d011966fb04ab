#include "ui/TabGui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ClientSettings.h"
#include "core/ConsoleType.h"
#include "core/DumpFileName.h"
#include "core/VisibleText.h"
#include "ui/AccessibleText.h"
#include "ui/Console.h"
#include "ui/KnownDumpsButton.h"
#include "ui/Settings.h"

namespace {
TabGui::SaveDialog &saveDialog()
{
    static TabGui::SaveDialog dialog = [](QWidget *parent, const QString &caption,
                                          const QString &dir, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    };
    return dialog;
}
}   // namespace

void TabGui::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

TabGui::TabGui(QWidget *parent) : QWidget(parent)
{
    settings = new Settings(this);

    buttonsColumn = new QVBoxLayout;
    topRow = new QHBoxLayout;
    bottomRow = new QHBoxLayout;
    pageLayout = new QVBoxLayout;
    infoButton = new QPushButton(tr("Info"), this);
    dumpButton = new QPushButton(tr("Dump"), this);
    flashButton = new QPushButton(tr("Flash"), this);
    readRamButton = new QPushButton(tr("Read SRAM"), this);
    writeRamButton = new QPushButton(tr("Write SRAM"), this);
    knownDumps = new KnownDumpsButton(this);

    logConsole = new Console(this);
    logConsole->setMinimumWidth(400);
    logConsole->setReadOnly(true);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(112, 146, 190)));
    logConsole->setPalette(palette);
    logConsole->setFont(QFont(QStringLiteral("Courier"), 9));

    progress = new QProgressBar;
    cancel = new QPushButton(tr("Cancel"), this);
    speed = new QLabel(this);
    // Room for the longest text, so the bar does not move as the figures change.
    speed->setMinimumWidth(speed->fontMetrics().horizontalAdvance(tr("99999 KiB/s, 99:59 left")) + 8);
    speed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speed->hide();
    dumperStatus = new QLabel(this);
    dumperStatus->setTextFormat(Qt::PlainText);
    watch = new DumperWatch(this);
    connect(watch, &DumperWatch::seen, this, &TabGui::showDumperStatus);

    buttonsColumn->addSpacing(20);
    for (QPushButton *b : {infoButton, dumpButton, flashButton, readRamButton, writeRamButton})
        buttonsColumn->addWidget(b, 0);
    buttonsColumn->addWidget(knownDumps, 0);
    topRow->addWidget(settings, 0);
    topRow->addLayout(buttonsColumn, 0);
    bottomRow->addWidget(progress, 0);
    bottomRow->addWidget(speed, 0);
    bottomRow->addWidget(cancel, 0);
    pageLayout->addLayout(topRow, 0);
    pageLayout->addWidget(logConsole, 0);
    pageLayout->addLayout(bottomRow, 0);
    pageLayout->addWidget(dumperStatus, 0);
    pageLayout->addStretch(0);
    setLayout(pageLayout);

    setProgress(0, 1);
    enable_buttons(true);
    console_type = CONSOLE_MD;

    connect(cancel, &QPushButton::clicked, this, &TabGui::cancelClicked);
    connect(knownDumps, &KnownDumpsButton::message, this, &TabGui::info);
    smsInfo = std::make_unique<smsThreadInfo>();
    connectWorker(smsInfo.get());
    connectSizeOffers(smsInfo.get());
    smsDump = std::make_unique<smsThreadDump>();
    connectWorker(smsDump.get());
    connectDumpNames(smsDump.get());
    mdInfo = std::make_unique<mdThreadInfo>();
    connectWorker(mdInfo.get());
    connectSizeOffers(mdInfo.get());
    mdDump = std::make_unique<mdThreadDump>();
    connectWorker(mdDump.get());
    connectDumpNames(mdDump.get());

    describeControls();
    connect(infoButton, &QPushButton::clicked, this, &TabGui::push_info);
    connect(dumpButton, &QPushButton::clicked, this, &TabGui::push_read_rom);
    connect(readRamButton, &QPushButton::clicked, this, &TabGui::push_read_ram);
    connect(flashButton, &QPushButton::clicked, this, &TabGui::push_write_flash);
    connect(writeRamButton, &QPushButton::clicked, this, &TabGui::push_write_ram);

    info(tr("Please select a console"));
    info(tr("Default is MD\r\n"));
}

TabGui::~TabGui()
{
    // A run stuck on a dumper that does not answer cannot be ended; it is
    // left behind (cancelled) so that the program can still close.
    WorkerThread::endOrKeep(smsInfo);
    WorkerThread::endOrKeep(smsDump);
    WorkerThread::endOrKeep(mdInfo);
    WorkerThread::endOrKeep(mdDump);
}

std::array<WorkerThread *, 4> TabGui::allWorkers() const
{
    return {smsInfo.get(), smsDump.get(), mdInfo.get(), mdDump.get()};
}

bool TabGui::fromAbandonedRun() const
{
    const auto *worker = qobject_cast<const WorkerThread *>(sender());
    return worker && worker->isAbandoned();
}

void TabGui::connectWorker(WorkerThread *worker)
{
    connect(worker, &WorkerThread::set_progress, this, &TabGui::setProgress);
    connect(worker, &WorkerThread::error, this, &TabGui::print_error);
    connect(worker, &WorkerThread::log, this, &TabGui::info);
    connect(cancel, &QPushButton::clicked, worker, &WorkerThread::canceled);
    connect(worker, &QThread::finished, this, &TabGui::workerFinished);
}

void TabGui::connectDumpNames(DumpWorker *worker)
{
    // A list's name for the dump names the next file of this cartridge.
    const int console = worker->console();
    connect(worker, &DumpWorker::verdict, this, [this, console](const QString &name) {
        if (!name.isEmpty())
            nameCartridge(console, name);
    });
}

void TabGui::connectSizeOffers(InfoWorker *worker)
{
    // A size from the game table, or else from the cartridge itself.
    const int console = worker->console();
    connect(worker, &InfoWorker::identified, this, [this, console](const QString &title, int size) {
        offerRomSize(console, size);
        nameCartridge(console, title);
    });
    // Without a table's name, the header's title names the file.
    connect(worker, &WorkerThread::header, this, [this, console](const QVariantMap &facts) {
        if ((console == CONSOLE_SMS ? smsTitle : mdTitle).isEmpty())
            nameCartridge(console, facts.value(QStringLiteral("title")).toString());
    });
    connect(worker, &InfoWorker::size_found, this, [this, console](int size) { offerRomSize(console, size); });
}

QString TabGui::proposedSavePath(int console) const
{
    // The folder used last, where it still is; else the current folder.
    const QString last = openClientSettings()->value(settingskey::kLastDumpFolder).toString();
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QStringLiteral(".");
    const QString title = console == CONSOLE_SMS ? smsTitle : mdTitle;
    if (title.isEmpty())
        return folder;
    return QDir(folder).filePath(dumpFileName(title, console));
}

void TabGui::nameCartridge(int console, const QString &title)
{
    (console == CONSOLE_SMS ? smsTitle : mdTitle) = title;
}

void TabGui::offerRomSize(int console, int size)
{
    // The user may have switched consoles while Info ran.
    if (settings->currentConsoleType() == console)
        settings->selectRomSize(size);
}

void TabGui::cancelClicked()
{
    // A run waiting on a dumper that does not answer is given up at once;
    // any other run stops at its next check of the cancel flag.
    for (WorkerThread *w : allWorkers()) {
        if (!w->isStalled() || w->isAbandoned())
            continue;
        w->abandon();
        if (auto *dump = qobject_cast<DumpWorker *>(w)) {
            info(tr("Dump cancelled."));
            info(tr("Nothing was saved to ") + visibleText(dump->file_name));
            print_error(0);
        } else {
            info(tr("Info cancelled."));
        }
        info(tr("No new operation can start until the dumper answers."));
        cancel->setEnabled(false);
    }
}

QPushButton *TabGui::button(int index) const
{
    QPushButton *const buttons[] = {infoButton, dumpButton, flashButton, readRamButton, writeRamButton};
    return buttons[index];
}

WorkerThread *TabGui::worker(int type, bool dump) const
{
    if (type == CONSOLE_MD)
        return dump ? static_cast<WorkerThread *>(mdDump.get()) : mdInfo.get();
    if (type == CONSOLE_SMS)
        return dump ? static_cast<WorkerThread *>(smsDump.get()) : smsInfo.get();
    return nullptr;
}

bool TabGui::anyWorkerRunning() const
{
    for (WorkerThread *w : allWorkers())
        if (w->isRunning())
            return true;
    return false;
}

void TabGui::setProgress(int ile, int max)
{
    if (fromAbandonedRun())
        return;
    progress->setMinimum(0);
    progress->setMaximum(max);
    progress->setValue(ile);
    if (dumpRunning && qobject_cast<const DumpWorker *>(sender()))
        updateSpeedDisplay(ile, max);
}

void TabGui::startSpeedDisplay()
{
    dumpRunning = true;
    dumpClock.start();
    rate.restart(0);
    speedShownAtMs = -1;
    speed->clear();
    speed->show();
}

void TabGui::updateSpeedDisplay(qint64 done, qint64 total)
{
    const qint64 now = dumpClock.elapsed();
    rate.sample(now, done);
    // Twice a second at most, in whole KiB/s and seconds: figures people can read.
    if (speedShownAtMs >= 0 && now - speedShownAtMs < 500)
        return;
    const double bytesPerSecond = rate.bytesPerSecond();
    if (bytesPerSecond <= 0)
        return;
    speedShownAtMs = now;
    speed->setText(tr("%1 KiB/s, %2 left")
                       .arg(qRound64(bytesPerSecond / 1024))
                       .arg(minutesAndSeconds(rate.secondsLeft(total))));
}

void TabGui::stopSpeedDisplay()
{
    dumpRunning = false;
    speed->hide();
    speed->clear();
}

void TabGui::showDumperStatus(DumperWatch::State state, const QString &label, const QString &firmware)
{
    // The drive's own texts are shown as they stand, never as markup.
    switch (state) {
    case DumperWatch::Found:
        dumperStatus->setText(tr("Dumper attached: %1, firmware %2").arg(visibleText(label), visibleText(firmware)));
        break;
    case DumperWatch::InUse:
        dumperStatus->setText(tr("Dumper in use by another program: %1").arg(visibleText(label)));
        break;
    case DumperWatch::NotFound:
        dumperStatus->setText(tr("No dumper found"));
        break;
    case DumperWatch::NotAnswering:
        dumperStatus->setText(tr("The dumper is not answering."));
        break;
    }
}

void TabGui::info(QString text)
{
    if (fromAbandonedRun())
        return;
    // Worker lines carry outside text (labels, identities, titles, paths):
    // always shown as written.
    logConsole->appendPlain(text);
}

void TabGui::print_error(int err)
{
    if (fromAbandonedRun())
        return;
    if (err == 0)
        info(tr(">Operation failure."));
    else if (err == 1)
        info(tr(">Success!"));
    logConsole->appendSeparator();
    setProgress(0, 1);
    stopSpeedDisplay();
    // A dump that ends while the window is in the background asks for attention.
    QApplication::alert(window());
    // The buttons come back once the worker's thread has really ended, so no
    // second operation can start on a device that is still in use.
    if (!anyWorkerRunning())
        enable_buttons(true);
}

void TabGui::describeControls()
{
    // Names for screen readers, and keys for the two operations people use.
    describeForScreenReaders({
        {infoButton, tr("Info"), tr("Report the dumper and identify the cartridge (Ctrl+I)")},
        {dumpButton, tr("Dump"), tr("Save the cartridge's ROM to a file (Ctrl+D)")},
        {flashButton, tr("Flash"), tr("Write a flash cartridge (not available)")},
        {readRamButton, tr("Read SRAM"), tr("Read the cartridge's save memory (not available)")},
        {writeRamButton, tr("Write SRAM"), tr("Write the cartridge's save memory (not available)")},
        {knownDumps, tr("Known dumps"), tr("Lists of known-good dumps that every dump is checked against")},
        {logConsole, tr("Log"), tr("What the operations report; its context menu saves or clears it")},
        {progress, tr("Progress"), tr("Progress of the running dump")},
        {cancel, tr("Cancel"), tr("Stop the running operation")},
        {speed, tr("Speed"), tr("Speed of the running dump and the time it has left")},
        {dumperStatus, tr("Dumper status"), tr("Whether a dumper is attached, checked every two seconds while no operation runs")},
    });
    infoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    dumpButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
}

void TabGui::workerFinished()
{
    const auto *worker = qobject_cast<const WorkerThread *>(sender());
    if (worker && worker->isAbandoned())
        logConsole->appendPlain(tr("The dumper answered again."));
    if (!anyWorkerRunning())
        enable_buttons(true);
}

void TabGui::startWorker(WorkerThread *worker)
{
    // The status look keeps off the dumper while an operation has it.
    watch->pause();
    worker->prepareStart();
    worker->start(QThread::NormalPriority);
}

void TabGui::push_info()
{
    // One device operation at a time.
    if (anyWorkerRunning() || askingForFile)
        return;
    // The cartridge may have been swapped: what names the next file comes from this run.
    nameCartridge(console_type, QString());
    if (console_type == CONSOLE_SMS) {
        enable_buttons(false);
        startWorker(smsInfo.get());
    } else if (console_type == CONSOLE_MD) {
        enable_buttons(false);
        startWorker(mdInfo.get());
    }
}

void TabGui::push_read_rom()
{
    if (console_type != CONSOLE_MD && console_type != CONSOLE_SMS)
        return;
    if (anyWorkerRunning() || askingForFile)
        return;
    const bool md = console_type == CONSOLE_MD;
    // No other operation may start while the dialog is open: a second press
    // would otherwise open a dialog of its own and change this one's worker.
    askingForFile = true;
    setOperationButtonsEnabled(false);
    const QString path = saveDialog()(this, tr("Read ROM to..."), proposedSavePath(console_type),
                                      md ? tr("MD Rom (*.md)") : tr("SMS Rom (*.sms)"));
    askingForFile = false;
    if (path.isEmpty() || anyWorkerRunning()) {
        if (!anyWorkerRunning())
            enable_buttons(true);
        return;
    }
    openClientSettings()->setValue(settingskey::kLastDumpFolder, QFileInfo(path).absolutePath());
    DumpWorker *dump = md ? static_cast<DumpWorker *>(mdDump.get()) : smsDump.get();
    dump->file_name = path;
    dump->rom_size = settings->romSize();
    dump->verify_read = settings->verifyTwice();
    dump->known_dumps = knownDumps->lists();
    enable_buttons(false);
    startSpeedDisplay();
    startWorker(dump);
    info(tr("Reading data from ROM to file:") + QLatin1Char('\n') + visibleText(path));
}

// Flash, Read SRAM and Write SRAM have no operation of their own yet.
void TabGui::push_read_ram()
{
}

void TabGui::push_write_flash()
{
}

void TabGui::push_write_ram()
{
}

void TabGui::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWhileIdle();
}

void TabGui::watchWhileIdle()
{
    // The status is looked at while it can be seen and no operation runs.
    if (isVisible() && watch->isPaused() && !anyWorkerRunning() && infoButton->isEnabled())
        watch->resume();
}

void TabGui::hideEvent(QHideEvent *event)
{
    watch->pause();
    QWidget::hideEvent(event);
}

void TabGui::select_console(int type)
{
    if (type == CONSOLE_MD)
        info(QStringLiteral("Select MD."));
    else if (type == CONSOLE_SMS)
        info(QStringLiteral("Select SMS."));
    settings->setConsole(type);
    console_type = type;
}

void TabGui::enable_buttons(bool on)
{
    setOperationButtonsEnabled(on);
    cancel->setEnabled(!on);
    if (on)
        watchWhileIdle();
}

void TabGui::setOperationButtonsEnabled(bool on)
{
    for (QPushButton *b : {infoButton, dumpButton, flashButton, readRamButton, writeRamButton})
        b->setEnabled(on);
}
