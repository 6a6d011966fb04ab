// The client's window program as the start-up benchmark runs it, with the
// probe linked in beside it.
#include "app/ClientMain.h"

int main(int argc, char **argv)
{
    return runClient(argc, argv);
}
