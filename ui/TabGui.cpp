#include "ui/TabGui.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ConsoleTable.h"
#include "ui/Console.h"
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

    logConsole = new Console(this);
    logConsole->setMinimumWidth(400);
    logConsole->setReadOnly(true);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(112, 146, 190)));
    logConsole->setPalette(palette);
    logConsole->setFont(QFont(QStringLiteral("Courier"), 9));

    progress = new QProgressBar;
    cancel = new QPushButton(tr("Cancel"), this);

    buttonsColumn->addSpacing(20);
    for (QPushButton *b : {infoButton, dumpButton, flashButton, readRamButton, writeRamButton})
        buttonsColumn->addWidget(b, 0);
    topRow->addWidget(settings, 0);
    topRow->addLayout(buttonsColumn, 0);
    bottomRow->addWidget(progress, 0);
    bottomRow->addWidget(cancel, 0);
    pageLayout->addLayout(topRow, 0);
    pageLayout->addWidget(logConsole, 0);
    pageLayout->addLayout(bottomRow, 0);
    pageLayout->addStretch(0);
    setLayout(pageLayout);

    setProgress(0, 1);
    enable_buttons(true);
    console_type = CONSOLE_MD;

    smsInfo = std::make_unique<smsThreadInfo>();
    connectWorker(smsInfo.get());
    smsDump = std::make_unique<smsThreadDump>();
    connectWorker(smsDump.get());
    mdInfo = std::make_unique<mdThreadInfo>();
    connectWorker(mdInfo.get());
    mdDump = std::make_unique<mdThreadDump>();
    connectWorker(mdDump.get());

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
    for (WorkerThread *w : allWorkers())
        w->canceled();
    for (WorkerThread *w : allWorkers())
        w->wait();
}

std::array<WorkerThread *, 4> TabGui::allWorkers() const
{
    return {smsInfo.get(), smsDump.get(), mdInfo.get(), mdDump.get()};
}

void TabGui::connectWorker(WorkerThread *worker)
{
    connect(worker, &WorkerThread::set_progress, this, &TabGui::setProgress);
    connect(worker, &WorkerThread::error, this, &TabGui::print_error);
    connect(worker, &WorkerThread::log, this, &TabGui::info);
    connect(cancel, &QPushButton::clicked, worker, &WorkerThread::canceled);
    connect(worker, &QThread::finished, this, &TabGui::workerFinished);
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
    progress->setMinimum(0);
    progress->setMaximum(max);
    progress->setValue(ile);
}

void TabGui::info(QString text)
{
    // Worker lines carry outside text (labels, identities, titles, paths):
    // always shown as written.
    logConsole->appendPlain(text);
}

void TabGui::print_error(int err)
{
    if (err == 0)
        info(tr(">Operation failure."));
    else if (err == 1)
        info(tr(">Success!"));
    logConsole->appendSeparator();
    setProgress(0, 1);
    // The buttons come back once the worker's thread has really ended, so no
    // second operation can start on a device that is still in use.
    if (!anyWorkerRunning())
        enable_buttons(true);
}

void TabGui::workerFinished()
{
    if (!anyWorkerRunning())
        enable_buttons(true);
}

void TabGui::startWorker(WorkerThread *worker)
{
    worker->cancel_flag = 0;
    worker->start(QThread::NormalPriority);
}

void TabGui::push_info()
{
    // One device operation at a time.
    if (anyWorkerRunning())
        return;
    if (console_type == CONSOLE_SMS) {
        smsInfo->gui = this;
        enable_buttons(false);
        startWorker(smsInfo.get());
    } else if (console_type == CONSOLE_MD) {
        mdInfo->gui = this;
        enable_buttons(false);
        startWorker(mdInfo.get());
    }
}

void TabGui::push_read_rom()
{
    if (console_type != CONSOLE_MD && console_type != CONSOLE_SMS)
        return;
    if (anyWorkerRunning())
        return;
    const bool md = console_type == CONSOLE_MD;
    const QString path = saveDialog()(this, tr("Read ROM to..."), QStringLiteral("."),
                                      md ? tr("MD Rom (*.md)") : tr("SMS Rom (*.sms)"));
    if (path.isEmpty())
        return;
    DumpWorker *dump = md ? static_cast<DumpWorker *>(mdDump.get()) : smsDump.get();
    dump->file_name = path;
    dump->rom_size = settings->romSize();
    enable_buttons(false);
    startWorker(dump);
    info(tr("Reading data from ROM to file:") + QLatin1Char('\n') + path);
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
    for (QPushButton *b : {infoButton, dumpButton, flashButton, readRamButton, writeRamButton})
        b->setEnabled(on);
    cancel->setEnabled(!on);
}
