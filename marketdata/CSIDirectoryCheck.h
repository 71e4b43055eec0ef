// The check of a CSI installation as the provider choice shows it: one line
// per folder or program, the number of symbol files in the data folder and
// whether the installation can be used.
#pragma once

#include <string>

#include "core/MyIniFile.h"

namespace orv {

struct TCSICheckLine {
  bool Ok = false;
  std::string Text;  // empty when there is nothing to say
};

struct TCSIDirectoryCheck {
  TCSICheckLine Root;
  TCSICheckLine Archive;
  TCSICheckLine Data;  // " symbols found." with the count, or the red warning
  TCSICheckLine Update;
  int SymbolCount = 0;
  bool Valid = false;

  static TCSIDirectoryCheck Run(const TCSIDirectories& ADirs);
  // The regular files of ADir named "*.CSV" in any letter case; -1 when the
  // folder cannot be read.
  static int CountSymbolFiles(const std::string& ADir);
};

}  // namespace orv
