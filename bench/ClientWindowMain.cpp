// The client's window program as the start-up benchmark runs it, with the
// probe linked in beside it.
#include "app/ClientMain.h"
#include "consoles/Consoles.h"

int main(int argc, char **argv)
{
    registerConsoles();
    return runClient(argc, argv);
}
