#pragma once
#include "ui/Panel.h"
