// The widget tests read Qt, QtTest and GoogleTest in every file.
#pragma once
#include "Gui.h"
#include "Tests.h"
#include <QTest>
