#pragma once
#include <QString>
#include <sys/stat.h>
