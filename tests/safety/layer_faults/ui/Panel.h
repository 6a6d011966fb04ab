#pragma once
#include <QtWidgets/QWidget>
#include "core/Loop.h"
