#include "cli/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t exitAtOnce = 1;
bool handlersInstalled = false;

void onSignal(int number)
{
    if (exitAtOnce)
        ::_exit(128 + number);
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // Nothing else is safe in a handler; a full pipe already holds a request,
    // and once nothing reads the pipe any more the stop is left unanswered.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
}   // namespace

void StopSignals::install()
{
    if (handlersInstalled || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return;
    handlersInstalled = true;
    // A program started with the stops blocked would never hear one: they
    // are let in, now that the handler answers them. Threads started later
    // take this thread's mask.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    install();
    if (!handlersInstalled)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
}

bool StopSignals::installed() const
{
    return notifier_ != nullptr;
}

void StopSignals::setExitAtOnce(bool atOnce)
{
    exitAtOnce = atOnce ? 1 : 0;
}

StopSignals::~StopSignals()
{
    // The handler and the pipe stay: a stop in the program's last moments,
    // once nothing reads the pipe, leaves the exit code as it is.
}

void StopSignals::readPipe()
{
    char byte;
    while (::read(pipeFds[0], &byte, 1) == 1)
        emit stopRequested(static_cast<unsigned char>(byte));
}
