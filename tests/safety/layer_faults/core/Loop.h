#pragma once
#include "core/ReachesUp.h"
