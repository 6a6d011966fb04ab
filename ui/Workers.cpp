/*
 * Steps shared by the information workers, plus the cancel flag: text leaves through the log
 * signal, while a detected ROM size travels as a queued call, so the settings panel changes on its
 * own thread.
 */
#include "ui/Workers.h"

#include <QMetaObject>
#include <QPointer>

#include "device/DeviceLink.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

void WorkerThread::canceled()
{
    // Interrupts nothing by itself; the running code has to poll cancelRequested() to stop.
    cancel_flag = 1;
}

// False means the failure is already logged, so a caller need not report it again.
bool InfoWorker::reportDevice()
{
    if (!findDevice(CurrentDevice.driveLetter)) {
        emit log(tr("Can not open dump device."));
        return false;
    }
    emit log(tr("--Device information--"));
    emit log(tr("Driver label: ") + QString::fromUtf8(CurrentDevice.volumeLabel));
    emit log(tr("Device firmware: ") + QString::fromUtf8(CurrentDevice.identity));
    emit log(QStringLiteral("\r\n"));
    return true;
}

void InfoWorker::logNotIdentified()
{
    emit log(tr("Can not auto detect cartridge information"));
    emit log(tr("Please set ROM SIZE by yourself to dump the ROM"));
    emit log(QStringLiteral("\r\n"));
}

void InfoWorker::requestRomSize(int32_t size)
{
    if (!gui)
        return;
    // Queued to the GUI thread; dropped if the panel is gone by then.
    QPointer<Settings> panel = gui->settingsPanel();
    // The panel as context object picks the thread the lambda runs on; size is captured by value
    // because this method returns first.
    QMetaObject::invokeMethod(
        panel.data(), [panel, size] {
            if (panel)
                panel->selectRomSize(size);
        },
        Qt::QueuedConnection);
}
