// The client keeps settings, learned cartridges and earlier saves in the
// user's folders: a benchmark points them at folders of its own, removed
// when it ends, so that it neither reads nor changes the user's.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// A temporary folder of `program`'s own, holding the folders the client
// takes for XDG_CONFIG_HOME and XDG_DATA_HOME; null, after saying so on
// stderr, when it cannot be made.
inline std::unique_ptr<QTemporaryDir> useOwnUserFolders(const char *program)
{
    auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/%1-XXXXXX").arg(program));
    if (!home->isValid()) {
        std::fprintf(stderr, "%s: cannot make a folder for the client's settings and data\n", program);
        return nullptr;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->filePath(QStringLiteral("data"))));
    return home;
}
