// GoogleTest on top of the standard headers: compiled once per test program.
#pragma once
#include "Std.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
