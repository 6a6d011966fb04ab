// The mappers of Master System cartridges: the Sega mapper and the
// Codemasters mapper; and what a cartridge asks for.
#pragma once

#include <QString>
#include <QVector>

#include "core/ConsoleProfile.h"

QVector<MapperOption> smsMappers();
// "codemasters" when the cartridge shows a Codemasters header at 0x7FE0;
// else empty.
QString smsMapperAsked(MapperPort &port);
