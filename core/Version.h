// The program's version and the source revision it was built from, as
// `--version` and the About box show them. Defined in a source CMake
// generates (cmake/Version.cpp.in), linked through orvandel_version.
#pragma once

#include <string>

namespace orv {

const char* ProgramVersion();   // "4.4.4"
const char* ProgramRevision();  // `git describe` when configured, "unknown" outside git
// "<AProgram> <version> (revision <revision>)"
std::string VersionLine(const std::string& AProgram);

}  // namespace orv
