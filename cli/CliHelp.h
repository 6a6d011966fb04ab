// harix-dump's --help text, made from the option and command tables.
#pragma once

#include <QString>

// The consoles must be registered. `all`: also the options for packagers
// (hidden from --help) and the one that Qt itself reads.
QString cliHelpText(bool all);
// "Try 'harix-dump --help'.": the line after a usage error.
QString cliHelpHint();
