// Test programs of the window register the consoles as the window program's
// main() does, as soon as their application object exists.
#include <QCoreApplication>

#include "consoles/Consoles.h"

Q_COREAPP_STARTUP_FUNCTION(registerConsoles)
