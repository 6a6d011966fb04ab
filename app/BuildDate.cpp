/*
 * Supplies the day this source was last compiled, not linked.
 */
#include "app/BuildDate.h"

const char *buildDate()
{
    return __DATE__;
}
