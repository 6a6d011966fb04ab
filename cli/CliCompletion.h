// Shell completion scripts for harix-dump, made from the tables in
// CliTable.h (so a new option or value completes without a change here).
// `harix-dump --completion SHELL` prints them; the build installs them.
#pragma once

#include <QString>
#include <QStringList>

// The shells there is a script for: "bash", "zsh", "fish".
QStringList completionShells();

// The script for `shell`, empty for a shell that is not listed. The consoles
// must be registered.
QString completionScript(const QString &shell);
