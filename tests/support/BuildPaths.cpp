/*
 * Hands out the command-line program and fixture paths compiled into this file.
 */
#include "support/BuildPaths.h"

namespace orvtest {
const char* BuildCliPath() { return ORVANDEL_CLI_PATH; }
const char* BuildFixturesPath() { return ORVANDEL_FIXTURES_PATH; }
}  // namespace orvtest
