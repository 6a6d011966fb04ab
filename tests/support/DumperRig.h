// The window's tests: the real Dump tab driving the emulated dumper.
#pragma once

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "EmulatedDumper.h"
#include "LogLines.h"
#include "PageDriver.h"
#include "device/DeviceLink.h"
#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

// The emulated dumper, started by the window's tests as by every other.
using DumperRig = EmulatedDumper;

// The lines an information run ends with when it cannot identify the cartridge.
inline QStringList missLines()
{
    return {"Can not auto detect cartridge information", "Please set ROM SIZE by yourself to dump the ROM", "", ""};
}

// No real drive takes part: only the emulated one, given as with --drive.
inline void useOnlyTheGivenDrive()
{
    CurrentDevice.driveLetter.clear();
    setDriveQueries({[] { return std::vector<std::string>{}; }, {}, {}});
}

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

// Presses "Dump" with `path` as the dialog's answer. With `cancelAfter`,
// presses "Cancel" once that many progress reports have arrived.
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
        QElapsedTimer t;
        t.start();
        while (recorder.result().progress.size() < cancelAfter && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        page.cancelButton()->click();
    }
    if (!waitIdle(page))
        qWarning("Dump did not end");
    return recorder.result();
}

// A failed dump: no success, no CRC, and it still closes with (1, 1) and 0.
inline void checkFailedDump(const Operation &dump)
{
    QCOMPARE(dump.statuses, QList<int>{0});
    QCOMPARE(dump.progress.last(), qMakePair(1, 1));
    QVERIFY2(dump.lines.filter(QStringLiteral("Save file success.")).isEmpty(), qPrintable(dump.lines.join('|')));
    QVERIFY(dump.lines.filter(QStringLiteral("File CRC")).isEmpty());
}

// The user's earlier file is as it was, with no temporary file beside it.
inline void checkFileUntouched(const QString &path, const QByteArray &previous)
{
    QCOMPARE(fileBytes(path), previous);
    const QStringList files = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.filter(QFileInfo(path).fileName()).size(), 1);
    QVERIFY2(files.filter(QStringLiteral(".part")).isEmpty(), qPrintable(files.join('|')));
}
