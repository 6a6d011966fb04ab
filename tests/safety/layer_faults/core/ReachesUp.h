// Every way a layer can reach above itself, for the include check's own test.
#pragma once
#include <ui/Panel.h>
  #  include "ui/Panel.h"
#include "../app/Window.h"
#include <QtWidgets/QWidget>
#include <QtGui>
#include <QtGlobal>
#include "Loop.h"
