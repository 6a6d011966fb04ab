// The mappers of Mega Drive cartridges: none (the 4 MiB bus as it is) and
// the Sega 315-5779; and what a cartridge asks for.
#pragma once

#include <QString>
#include <QVector>

#include "core/ConsoleProfile.h"

QVector<MapperOption> mdMappers();
// "ssf2" when the header asks for the 315-5779 (a ROM end above 0x3FFFFF,
// or the system type "SEGA SSF"); else empty.
QString mdMapperAsked(MapperPort &port);
