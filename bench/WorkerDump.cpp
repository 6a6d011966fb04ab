/*
 * Hands the worker its job through its fields, starts its thread and runs a local event loop until
 * the end status arrives.
 */
#include "WorkerDump.h"

#include "BenchClock.h"
#include "core/DumpWorker.h"

#include <QEventLoop>

TimedDump runTimedDump(DumpWorker &worker, const QString &outputPath, int romSize)
{
    TimedDump result;
    double started = 0;
    QEventLoop loop;
    const QMetaObject::Connection connection = QObject::connect(
        &worker, &WorkerThread::error, &loop, [&](int status) {
            result.seconds = monotonicSeconds() - started;
            result.succeeded = status == 1;
            loop.quit();
        });
    worker.file_name = outputPath;
    worker.rom_size = romSize;
    worker.cancel_flag = 0;
    started = monotonicSeconds();
    worker.start(QThread::NormalPriority);
    loop.exec();
    // The status can arrive while the thread is still ending; after wait() the caller may start
    // the worker again or destroy it.
    worker.wait();
    QObject::disconnect(connection);
    return result;
}
