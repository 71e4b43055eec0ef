// Moved to core/ so every layer reaches the one table of addresses.
#pragma once
#include "core/Addresses.h"
