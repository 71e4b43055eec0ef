// Where the build put the programs under test and the test fixtures. Each test
// source reads them through these calls (ORVANDEL_CLI, ORVANDEL_FIXTURES), so
// only BuildPaths.cpp depends on the checkout's folder and a compiler cache
// serves every other test source to any checkout of the project.
#pragma once

namespace orvtest {
const char* BuildCliPath();
const char* BuildFixturesPath();
}  // namespace orvtest
