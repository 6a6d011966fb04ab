/*
 * Each call translates afresh, so a translator installed later still counts.
 */
#include "core/DumperNotAnswering.h"

#include <QCoreApplication>

QString dumperNotAnswering()
{
    return QCoreApplication::translate("Dumper", "The dumper is not answering.");
}
