// What a dump that saved nothing must show and leave behind; for the
// window's tests on every system.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "FileBytes.h"
#include "PageDriver.h"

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
