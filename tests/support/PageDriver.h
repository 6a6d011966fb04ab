// Driving the real Dump tab as a user does, and recording what one
// operation put on it; for the window's tests on every system.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include "LogLines.h"
#include "core/DumpSession.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

// Waits until the page's session is idle and the operation buttons are back.
inline bool waitIdle(TabGui &page, int timeoutMs = 60000)
{
    const auto idle = [&page] { return !page.anyWorkerRunning() && page.button(0)->isEnabled(); };
    if (!idle()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(page.session(), &DumpSession::busyChanged, &loop, [&loop, &idle] {
            // The buttons come back in the same turn of the event loop.
            QTimer::singleShot(0, &loop, [&loop, &idle] {
                if (idle())
                    loop.quit();
            });
        });
        deadline.start(timeoutMs);
        loop.exec();
    }
    QCoreApplication::processEvents();
    return idle();
}

// What one operation put on the page, collected on the GUI thread.
struct Operation {
    QStringList lines;
    QList<QPair<int, int>> progress;
    QList<int> statuses;   // a dump's end: 1 done, 0 failed
};

// Records what the page's session reports from now on.
class OperationRecorder : public QObject {
public:
    explicit OperationRecorder(TabGui &page) : page_(page), before_(logLines(page).size())
    {
        connect(page.session(), &DumpSession::progress, this,
                [this](int ile, int max) { op_.progress.append({ile, max}); });
        connect(page.session(), &DumpSession::finished, this, [this](const DumpSession::Result &result) {
            if (result.operation == DumpSession::Operation::Dump)
                op_.statuses.append(result.outcome == DumpSession::Outcome::Done ? 1 : 0);
        });
    }
    Operation result()
    {
        op_.lines = logLines(page_).mid(before_);
        return op_;
    }

private:
    TabGui &page_;
    int before_;
    Operation op_;
};

// Presses "Info" once the page is idle, and waits for its end.
inline Operation runInfo(TabGui &page)
{
    // The remembered lists of known dumps load first.
    if (!waitIdle(page))
        qWarning("the page did not become idle");
    OperationRecorder recorder(page);
    page.button(0)->click();
    if (!waitIdle(page))
        qWarning("Info did not end");
    return recorder.result();
}

// Presses "Dump" with `path` as the save dialog's answer, at `romSize`
// bytes (-1: the size the panel shows). With `cancelAfter`, presses
// "Cancel" once that many progress reports have arrived.
inline Operation runDump(TabGui &page, const QString &path, int romSize = -1, int cancelAfter = 0)
{
    if (!waitIdle(page))
        qWarning("the page did not become idle");
    if (romSize >= 0)
        page.settingsPanel()->selectRomSize(romSize);
    TabGui::setSaveDialog([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
    OperationRecorder recorder(page);
    page.button(1)->click();
    if (cancelAfter > 0) {
        if (!QTest::qWaitFor([&] { return recorder.result().progress.size() >= cancelAfter; }, 20000))
            qWarning("fewer progress reports than awaited");
        page.cancelButton()->click();
    }
    if (!waitIdle(page))
        qWarning("Dump did not end");
    return recorder.result();
}
