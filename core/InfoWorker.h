// "Info": reports the device, identifies the cartridge and tells the size it
// found, which the window preselects and the command line can dump.
#pragma once

#include "core/WorkerThread.h"

class InfoWorker : public WorkerThread {
    Q_OBJECT
public:
    using WorkerThread::WorkerThread;

signals:
    // The cartridge was found in the console's game table.
    void identified(QString title, int size);

protected:
    void run() final;
    // The console's identification, after the device lines (or the line
    // saying that there is no device). `found`: the dumper is there.
    virtual void identify(bool found) = 0;

    void logNotIdentified();
};
