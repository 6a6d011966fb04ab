// The window program from its arguments to the end of its event loop; the
// program's main() and the start-up benchmark both run it.
#pragma once

int runClient(int argc, char **argv);

// Sharp on high-density screens; called before the application object exists.
void useHighDpiScaling();
