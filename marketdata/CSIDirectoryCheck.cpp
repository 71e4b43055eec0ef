/*
 * Checks a CSI installation's four locations and builds one status line for each. The root and
 * archive folders must exist, the data folder must hold at least one regular file ending in
 * ".csv", and the update program must be a regular file. Run fills the lines in that order and
 * sets Valid only when all four are Ok. It calls CountSymbolFiles only after the data folder is
 * known to be a directory.
 */
#include "marketdata/CSIDirectoryCheck.h"

#include <cctype>
#include <filesystem>

namespace orv {

namespace fs = std::filesystem;

namespace {

bool IsDirectory(const std::string& APath) {
  std::error_code ec;
  return !APath.empty() && fs::is_directory(APath, ec);
}

bool HasCsvExtension(const std::string& AName) {
  // The name needs at least one character before the four-letter extension, so a file named only
  // ".csv" is not counted.
  if (AName.size() < 5) return false;
  const std::string ext = AName.substr(AName.size() - 4);
  return ext[0] == '.' && std::toupper(static_cast<unsigned char>(ext[1])) == 'C' &&
         std::toupper(static_cast<unsigned char>(ext[2])) == 'S' &&
         std::toupper(static_cast<unsigned char>(ext[3])) == 'V';
}

}  // namespace

int TCSIDirectoryCheck::CountSymbolFiles(const std::string& ADir) {
  std::error_code ec;
  fs::directory_iterator it(ADir, ec);
  // An unopenable folder gives -1, which Run turns into the "No valid symbol data" text.
  if (ec) return -1;
  int count = 0;
  for (const auto& entry : it) {
    std::error_code fe;
    // Given an error code, is_regular_file answers false instead of throwing for an entry whose
    // status cannot be read.
    if (entry.is_regular_file(fe) && HasCsvExtension(entry.path().filename().string())) ++count;
  }
  return count;
}

TCSIDirectoryCheck TCSIDirectoryCheck::Run(const TCSIDirectories& ADirs) {
  TCSIDirectoryCheck c;
  c.Root.Ok = IsDirectory(ADirs.Root);
  if (!c.Root.Ok) c.Root.Text = "Directory not found";
  c.Archive.Ok = IsDirectory(ADirs.Archive);
  if (!c.Archive.Ok) c.Archive.Text = "Directory not found";
  if (!IsDirectory(ADirs.Data)) {
    c.Data.Text = "Directory not found";
  } else {
    c.SymbolCount = CountSymbolFiles(ADirs.Data);
    c.Data.Ok = c.SymbolCount > 0;
    c.Data.Text = c.Data.Ok ? std::to_string(c.SymbolCount) + " symbols found."
                            : "No valid symbol data found!";
    // A -1 has already produced the warning text above; the stored count is shown as 0.
    if (c.SymbolCount < 0) c.SymbolCount = 0;
  }
  std::error_code ec;
  c.Update.Ok = !ADirs.Update.empty() && fs::is_regular_file(ADirs.Update, ec);
  if (!c.Update.Ok) c.Update.Text = "Program not found";
  c.Valid = c.Root.Ok && c.Archive.Ok && c.Data.Ok && c.Update.Ok;
  return c;
}

}  // namespace orv
