// The Qt headers the views share, on top of the standard ones; compiled once
// as a precompiled header for the GUI library.
#pragma once
#include "Std.h"
#include <QtCharts>
#include <QtWidgets>
