// Where the program keeps what belongs to the user: settings in one folder,
// data (learned cartridges, the save RAM backups) in another.
//
// On systems that follow the XDG base directory rules, a relative path in
// XDG_DATA_HOME or XDG_CONFIG_HOME is invalid and is ignored, as the rules
// ask: Qt 5 would take it relative to the working folder, and scatter the
// user's saves over whatever folder the program was started in.
#pragma once

#include <QString>
#include <QtGlobal>

// Whether this system keeps the user's folders by the XDG rules.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
constexpr bool kXdgFolders = true;
#else
constexpr bool kXdgFolders = false;
#endif

// The user's data folder: XDG_DATA_HOME when it is absolute, else
// ~/.local/share (the system's own elsewhere).
QString userDataFolder();
// The user's settings folder: XDG_CONFIG_HOME when it is absolute, else
// ~/.config (the system's own elsewhere).
QString userConfigFolder();
