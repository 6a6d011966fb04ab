#include "ui/TabGui.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ClientSettings.h"
#include "core/ConsoleProfile.h"
#include "core/DumperNotAnswering.h"
#include "core/VisibleText.h"
#include "ui/AccessibleText.h"
#include "ui/Console.h"
#include "ui/KnownDumpsButton.h"
#include "ui/ReadMap.h"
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

TabGui::SaveDialog &openDialog()
{
    static TabGui::SaveDialog dialog = [](QWidget *parent, const QString &caption, const QString &dir,
                                          const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    return dialog;
}

// Questions whose Yes replaces or stops something: Enter alone answers No.
bool askNoByDefault(QWidget *parent, const QString &title, const QString &question)
{
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Empty: the real dialog.
TabGui::ConfirmDialog &confirmDialog()
{
    static TabGui::ConfirmDialog dialog;
    return dialog;
}

TabGui::ConfirmDialog &closeDialog()
{
    static TabGui::ConfirmDialog dialog;
    return dialog;
}

bool confirmWriteSave(QWidget *parent, const QString &question)
{
    return confirmDialog() ? confirmDialog()(parent, question)
                           : askNoByDefault(parent, TabGui::tr("Write SRAM"), question);
}

bool confirmClose(QWidget *parent, const QString &question)
{
    return closeDialog() ? closeDialog()(parent, question) : askNoByDefault(parent, TabGui::tr("Close"), question);
}

// How often a window that waits to close cancels again: the pace of the
// stall watchdog, so a run is given up soon after it stops answering.
constexpr int kCloseCancelMs = 200;
}   // namespace

void TabGui::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

void TabGui::setOpenDialog(SaveDialog dialog)
{
    openDialog() = std::move(dialog);
}

void TabGui::setConfirmDialog(ConfirmDialog dialog)
{
    confirmDialog() = std::move(dialog);
}

void TabGui::setCloseDialog(ConfirmDialog dialog)
{
    closeDialog() = std::move(dialog);
}

TabGui::TabGui(QWidget *parent) : QWidget(parent)
{
    console_ = consoleProfiles().value(0);
    session_ = new DumpSession(this);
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
    knownDumps = new KnownDumpsButton(session_->knownDumps(), this);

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
    readMap_ = new ReadMapStrip(this);
    verdictBadge_ = new VerdictBadge(this);
    dumperStatus = new QLabel(this);
    dumperStatus->setTextFormat(Qt::PlainText);
    watch = new DumperWatch(this);
    connect(watch, &DumperWatch::seen, this, &TabGui::showDumperStatus);
    closeCancel_ = new QTimer(this);
    closeCancel_->setInterval(kCloseCancelMs);
    connect(closeCancel_, &QTimer::timeout, session_, &DumpSession::cancel);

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
    // The log takes whatever height the window gains.
    pageLayout->addWidget(logConsole, 1);
    pageLayout->addLayout(bottomRow, 0);
    auto *resultRow = new QHBoxLayout;
    resultRow->addWidget(readMap_, 1);
    resultRow->addWidget(verdictBadge_, 0);
    pageLayout->addLayout(resultRow, 0);
    pageLayout->addWidget(dumperStatus, 0);
    setLayout(pageLayout);

    setProgress(0, 1);
    enable_buttons(true);

    connect(cancel, &QPushButton::clicked, this, &TabGui::cancelClicked);
    connect(knownDumps, &KnownDumpsButton::message, this, &TabGui::info);
    connect(session_, &DumpSession::logLine, this, &TabGui::sessionLine);
    connect(session_, &DumpSession::progress, this, &TabGui::setProgress);
    connect(session_, &DumpSession::sizeOffered, this, &TabGui::offerRomSize);
    connect(session_, &DumpSession::hardwareIdentified, this, [this](const ConsoleProfile *console, const CartridgeHardware &hardware) {
        // The user may have switched consoles while the run went on.
        if (settings->currentProfile() == console)
            settings->selectHardware(hardware);
    });
    connect(session_, &DumpSession::finished, this, &TabGui::operationFinished);
    connect(session_, &DumpSession::busyChanged, this, &TabGui::busyChanged);
    // The lists of known dumps the user keeps load on a thread of their own,
    // with their progress on the bar; no operation starts before they are in.
    connect(session_, &DumpSession::knownDumpsLoading, this, [this](int done, int total, const QString &path) {
        setProgress(done, total);
        info(tr("Loading the list of known dumps %1 (%2 of %3)...")
                 .arg(visibleText(path), QString::number(done + 1), QString::number(total)));
    });
    connect(session_, &DumpSession::knownDumpsLoaded, this, [this] {
        setProgress(0, 1);
        knownDumps->listsLoaded();
    });
    session_->loadRememberedKnownDumps();
    if (session_->isBusy()) {
        setOperationButtonsEnabled(false);
        cancel->setEnabled(false);
    }

    describeControls();
    connect(infoButton, &QPushButton::clicked, this, &TabGui::push_info);
    connect(dumpButton, &QPushButton::clicked, this, &TabGui::push_read_rom);
    connect(readRamButton, &QPushButton::clicked, this, &TabGui::push_read_ram);
    connect(flashButton, &QPushButton::clicked, this, &TabGui::push_write_flash);
    connect(writeRamButton, &QPushButton::clicked, this, &TabGui::push_write_ram);

    info(tr("Please select a console"));
    info(tr("Default is MD\r\n"));
}

TabGui::~TabGui() = default;

QString TabGui::proposedSavePath(const QString &extension) const
{
    // The folder used last, where it still is; else the current folder.
    const QString last = openClientSettings()->value(settingskey::kLastDumpFolder).toString();
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QStringLiteral(".");
    return session_->proposedPath(*console_, folder, extension);
}

void TabGui::offerRomSize(const ConsoleProfile *console, int size)
{
    // The user may have switched consoles while Info ran.
    if (settings->currentProfile() == console)
        settings->selectRomSize(size);
}

void TabGui::cancelClicked()
{
    session_->cancel();
}

void TabGui::operationFinished(const DumpSession::Result &result)
{
    if (result.operation == DumpSession::Operation::Dump) {
        closeDump();
        readMap_->showResult(result);
        verdictBadge_->showResult(result);
    }
    // A run given up on a dumper that does not answer keeps the buttons off
    // until it returns; there is nothing left to cancel.
    if (session_->isBusy())
        cancel->setEnabled(false);
    if (closing_) {
        closing_ = false;
        closeCancel_->stop();
        // After the lines the session still writes in this turn.
        QTimer::singleShot(0, this, &TabGui::closeReady);
    }
}

bool TabGui::mayClose()
{
    // A given-up run or lists that load hold nothing of the user's.
    if (!session_->isRunning())
        return true;
    if (askingToClose_ || closing_)
        return false;
    askingToClose_ = true;
    const bool yes = confirmClose(window(), tr("An operation is running. Cancel it and close?"));
    askingToClose_ = false;
    // The operation may have ended while the question was open.
    if (!yes || !session_->isRunning())
        return yes;
    closing_ = true;
    session_->cancel();
    // Cancelling a run that no longer answers finishes it at once.
    if (closing_)
        closeCancel_->start();
    return false;
}

void TabGui::busyChanged(bool busy)
{
    // The buttons come back once the operation's thread has really ended,
    // so no second operation can start on a device that is still in use.
    if (!busy)
        enable_buttons(true);
}

QPushButton *TabGui::button(int index) const
{
    QPushButton *const buttons[] = {infoButton, dumpButton, flashButton, readRamButton, writeRamButton};
    return buttons[index];
}

WorkerThread *TabGui::worker(const ConsoleProfile &console, bool dump) const
{
    return session_->worker(console, dump ? DumpSession::Operation::Dump : DumpSession::Operation::Info);
}

bool TabGui::anyWorkerRunning() const
{
    return session_->isBusy();
}

void TabGui::setProgress(int ile, int max)
{
    progress->setMinimum(0);
    progress->setMaximum(max);
    progress->setValue(ile);
    if (dumpRunning && max > 1)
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
        // A drive may have no volume label: no empty name then.
        dumperStatus->setText(label.isEmpty() ? tr("Dumper attached, firmware %1").arg(visibleText(firmware))
                                              : tr("Dumper attached: %1, firmware %2")
                                                    .arg(visibleText(label), visibleText(firmware)));
        break;
    case DumperWatch::InUse:
        dumperStatus->setText(tr("Dumper in use by another program: %1").arg(visibleText(label)));
        break;
    case DumperWatch::NotFound:
        dumperStatus->setText(tr("No dumper found"));
        break;
    case DumperWatch::NotAnswering:
        dumperStatus->setText(dumperNotAnswering());
        break;
    }
}

void TabGui::info(QString text)
{
    // Lines carry outside text (labels, identities, titles, paths): always
    // shown as written.
    logConsole->appendPlain(text);
}

void TabGui::sessionLine(const QString &text, const QString &savedFile)
{
    logConsole->appendPlain(text, savedFile.isEmpty() ? QUrl()
                                                      : QUrl::fromLocalFile(QFileInfo(savedFile).absolutePath()));
}

void TabGui::closeDump()
{
    logConsole->appendSeparator();
    setProgress(0, 1);
    stopSpeedDisplay();
    // A dump that ends while the window is in the background asks for attention.
    QApplication::alert(window());
}

void TabGui::describeControls()
{
    // Names for screen readers, and keys for the two operations people use.
    describeForScreenReaders({
        {infoButton, tr("Info"), tr("Report the dumper and identify the cartridge (Ctrl+I)")},
        {dumpButton, tr("Dump"), tr("Save the cartridge's ROM to a file (Ctrl+D)")},
        {flashButton, tr("Flash"), tr("Write a flash cartridge (not possible with this dumper)")},
        {readRamButton, tr("Read SRAM"), tr("Save the cartridge's save RAM to a file")},
        {writeRamButton, tr("Write SRAM"), tr("Put a saved file back into the cartridge's save RAM")},
        {knownDumps, tr("Known dumps"), tr("Lists of known-good dumps that every dump is checked against")},
        {logConsole, tr("Log"), tr("What the operations report; its context menu saves or clears it")},
        {progress, tr("Progress"), tr("Progress of the running dump")},
        {cancel, tr("Cancel"), tr("Stop the running operation")},
        {speed, tr("Speed"), tr("Speed of the running dump and the time it has left")},
        {readMap_, tr("Read map"), tr("The last dump's blocks: read once, two reads agreed, settled by majority, or unsettled")},
        {verdictBadge_, tr("Verdict"), tr("The last dump's verdict")},
        {dumperStatus, tr("Dumper status"), tr("Whether a dumper is attached, checked every two seconds while no operation runs")},
    });
    // A key held down runs its operation once, not again at the keyboard's
    // repeat rate: the buttons' own shortcuts would repeat.
    for (const auto &[button, key] : {std::pair{infoButton, Qt::Key_I}, std::pair{dumpButton, Qt::Key_D}}) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), button);
        shortcut->setAutoRepeat(false);
        QPushButton *pressed = button;
        connect(shortcut, &QShortcut::activated, pressed, [pressed] { pressed->animateClick(); });
    }
}

void TabGui::startOperation(const DumpSession::Request &request)
{
    enable_buttons(false);
    // The status look keeps off the dumper while an operation has it.
    watch->pause();
    if (!session_->start(request))
        enable_buttons(true);
}

void TabGui::push_info()
{
    // One device operation at a time.
    if (anyWorkerRunning() || askingForFile || !console_)
        return;
    DumpSession::Request request;
    request.operation = DumpSession::Operation::Info;
    request.console = console_;
    request.mapper = settings->mapperChoice();
    startOperation(request);
}

QString TabGui::askForFile(const std::function<QString()> &ask)
{
    if (anyWorkerRunning() || askingForFile || !console_)
        return QString();
    // No other operation may start while a dialog is open: a second press
    // would otherwise open a dialog of its own and change this one's request.
    askingForFile = true;
    setOperationButtonsEnabled(false);
    const QString path = ask();
    askingForFile = false;
    if (path.isEmpty() || anyWorkerRunning()) {
        if (!anyWorkerRunning())
            enable_buttons(true);
        return QString();
    }
    return path;
}

void TabGui::push_read_rom()
{
    const QString path = askForFile([this] {
        return saveDialog()(this, tr("Read ROM to..."), proposedSavePath(console_->dumpExtension()),
                            console_->dialogFilter);
    });
    if (path.isEmpty())
        return;
    openClientSettings()->setValue(settingskey::kLastDumpFolder, QFileInfo(path).absolutePath());
    DumpSession::Request request;
    request.operation = DumpSession::Operation::Dump;
    request.console = console_;
    request.file = path;
    request.romSize = settings->romSize();
    request.mapper = settings->mapperChoice();
    // The save dialog has asked before replacing a file.
    request.replace = true;
    request.readPolicy = settings->readPolicy();
    request.writeReport = settings->writeReport();
    readMap_->clear();
    verdictBadge_->clear();
    startSpeedDisplay();
    startOperation(request);
}

void TabGui::push_read_ram()
{
    const QString path = askForFile([this] {
        return saveDialog()(this, tr("Read save RAM to..."), proposedSavePath(QStringLiteral("srm")),
                            tr("Save RAM (*.srm)"));
    });
    if (path.isEmpty())
        return;
    openClientSettings()->setValue(settingskey::kLastDumpFolder, QFileInfo(path).absolutePath());
    DumpSession::Request request;
    request.operation = DumpSession::Operation::ReadSave;
    request.console = console_;
    request.file = path;
    // The save dialog has asked before replacing a file.
    request.replace = true;
    request.ramSize = settings->ramSize();
    request.saveType = SaveType(settings->ramType());
    request.writeReport = settings->writeReport();
    startOperation(request);
}

void TabGui::push_write_flash()
{
    info(tr("Writing flash cartridges is not possible with this dumper."));
}

void TabGui::push_write_ram()
{
    // The file, then the question: a "no" writes nothing.
    const QString path = askForFile([this]() -> QString {
        const QString chosen = openDialog()(this, tr("Write save RAM from..."), proposedSavePath(QStringLiteral("srm")),
                                            tr("Save RAM (*.srm);;All files (*)"));
        return !chosen.isEmpty() && confirmWriteSave(this, tr("Replace the save on the cartridge?")) ? chosen
                                                                                                     : QString();
    });
    if (path.isEmpty())
        return;
    DumpSession::Request request;
    request.operation = DumpSession::Operation::WriteSave;
    request.console = console_;
    request.file = path;
    request.ramSize = settings->ramSize();
    request.saveType = SaveType(settings->ramType());
    startOperation(request);
}

void TabGui::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepStatusLineHeight();
    watchWhileIdle();
}

void TabGui::keepStatusLineHeight()
{
    // One line tall, empty or not, so that nothing above moves when the
    // status appears: an empty label's height is not a line's (a pixel less
    // here, more under other styles). Measured once shown, in the font and
    // style the label is drawn with.
    const QString shown = dumperStatus->text();
    dumperStatus->setText(tr("No dumper found"));
    dumperStatus->setFixedHeight(dumperStatus->sizeHint().height());
    dumperStatus->setText(shown);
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

void TabGui::select_console(const ConsoleProfile *profile)
{
    if (!profile)
        return;
    info(QStringLiteral("Select %1.").arg(profile->name));
    settings->setConsole(profile);
    console_ = profile;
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
