// End-to-end rig: a synthetic cartridge in the emulated dumper, mounted
// through FUSE, and the real Dump tab driving it.
#pragma once

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <vector>

#include <zlib.h>

#include "LogLines.h"
#include "device/DeviceLink.h"
#include "emulator/EmulatorMount.h"
#include "emulator/SyntheticCartridge.h"
#include "core/DumpWorker.h"
#include "core/InfoWorker.h"
#include "ui/Settings.h"
#include "ui/TabGui.h"

#define REQUIRE_FUSE()                                                                  \
    do {                                                                                \
        std::string why_;                                                               \
        if (!EmulatorMount::fuseAvailable(&why_))                                       \
            QSKIP(qPrintable(QStringLiteral("FUSE is not available here: ") +           \
                             QString::fromStdString(why_)));                            \
    } while (0)

class DumperRig {
public:
    QTemporaryDir dir;
    EmulatorMount emulator;
    std::vector<uint8_t> image;

    ~DumperRig() { setFixedDrive(std::string()); }

    // Mounts `cartridge` in the emulated dumper and points the client at it.
    bool start(const std::vector<uint8_t> &cartridge, EmulatorOptions options, std::string *error)
    {
        image = cartridge;
        options.imagePath = path("cartridge.bin").toStdString();
        if (!writeImageFile(options.imagePath, image)) {
            *error = "cannot write the cartridge image";
            return false;
        }
        if (!emulator.start(options, error))
            return false;
        CurrentDevice.driveLetter.clear();
        setFixedDrive(emulator.mountPoint());
        return true;
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    QByteArray imageBytes(size_t length) const
    {
        return QByteArray(reinterpret_cast<const char *>(image.data()), static_cast<int>(length));
    }
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A synthetic cartridge; with a key, the CRC-32 of its first 8 KiB is that key.
inline std::vector<uint8_t> testCartridge(EmulatorOptions::Console console, size_t size, uint32_t key = 0)
{
    const bool md = console == EmulatorOptions::Console::MegaDrive;
    std::vector<uint8_t> image = md ? makeMegaDriveImage(size, 7) : makeMasterSystemImage(size, 11);
    if (key)
        forceFirst8kCrc(image, key, md);
    return image;
}

inline EmulatorOptions emulatorOptions(EmulatorOptions::Console console, const std::string &label)
{
    EmulatorOptions o;
    o.console = console;
    o.label = label;
    o.identity = "HX-FW 2.10";
    return o;
}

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

// Waits until no worker runs and the operation buttons are back.
inline bool waitIdle(TabGui &page, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!page.anyWorkerRunning() && page.button(0)->isEnabled()) {
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

// What one operation put on the page, collected on the GUI thread.
struct Operation {
    QStringList lines;
    QList<QPair<int, int>> progress;
    QList<int> statuses;
};

// Records what the workers of `page` report from now on.
class OperationRecorder : public QObject {
public:
    explicit OperationRecorder(TabGui &page) : page_(page), before_(logLines(page).size())
    {
        for (int type : {19, 18}) {
            for (bool dump : {false, true}) {
                WorkerThread *w = page.worker(type, dump);
                connect(w, &WorkerThread::set_progress, this,
                        [this](int ile, int max) { op_.progress.append({ile, max}); });
                connect(w, &WorkerThread::error, this, [this](int err) { op_.statuses.append(err); });
            }
        }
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

inline Operation runInfo(TabGui &page)
{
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

// The CRC line a saved file should get, computed by zlib, not by the client.
inline QString crcLine(const QByteArray &bytes)
{
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()),
                            static_cast<uInt>(bytes.size()));
    return QStringLiteral("File CRC: 0x") + QString::number(static_cast<qulonglong>(crc), 16);
}
