// StopSignals on Windows: the console's Ctrl-C and Ctrl-Break (SIGINT) and
// its close, log-off and shut-down events (SIGTERM) reach a handler that
// Windows runs on a thread of its own. Until a worker runs it ends the
// program at once (128 + the signal's number), as on Linux; afterwards it
// hands the stop to the main thread's event loop, which cancels the worker.
#include "cli/StopSignals.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <QMetaObject>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {
std::atomic<bool> exitAtOnce{true};
std::atomic<bool> handlerAdded{false};
std::mutex instanceMutex;
StopSignals *instance = nullptr;   // the one that receives stops, under instanceMutex

BOOL WINAPI onConsoleEvent(DWORD event)
{
    int number;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        number = SIGINT;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        number = SIGTERM;
        break;
    default:
        return FALSE;
    }
    if (exitAtOnce)
        std::_Exit(128 + number);
    {
        std::lock_guard<std::mutex> lock(instanceMutex);
        if (!instance)
            return FALSE;   // the default handler ends the program
        StopSignals *stops = instance;
        QMetaObject::invokeMethod(
            stops, [stops, number] { emit stops->stopRequested(number); }, Qt::QueuedConnection);
    }
    if (number == SIGTERM) {
        // Windows ends the program as soon as this returns (or after a few
        // seconds): wait here, so the cancelled dump can remove its partial
        // file and the program ends with its own exit code.
        ::Sleep(INFINITE);
    }
    return TRUE;
}
}   // namespace

void StopSignals::install()
{
    static const bool added = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    handlerAdded = added;
}

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    install();
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (handlerAdded)
        instance = this;
}

bool StopSignals::installed() const
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    return instance == this;
}

void StopSignals::setExitAtOnce(bool atOnce)
{
    exitAtOnce = atOnce;
}

StopSignals::~StopSignals()
{
    // The handler stays; without an instance it leaves a stop to the
    // system's own handler, unless the program is to end at once.
    std::lock_guard<std::mutex> lock(instanceMutex);
    instance = nullptr;
}
