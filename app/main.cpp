/*
 * Registers the consoles first, since the window takes the first profile while being built.
 */
#include "app/ClientMain.h"
#include "consoles/Consoles.h"

int main(int argc, char **argv)
{
    registerConsoles();
    return runClient(argc, argv);
}
