#include "cli/CliDatabase.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv::cli {

std::unique_ptr<TPMDatabase> OpenDatabase(const std::string& APath) {
  std::uint16_t version = 0;
  const TKovoTableError e = TKovoTables::Verify(APath, version);
  if (e != TKovoTableError::deNoError && e != TKovoTableError::deInitialized)
    throw std::runtime_error("database '" + APath + "' is not usable (" + KovoTableErrorName(e) +
                             ")");
  return std::make_unique<TPMDatabase>(APath);
}


std::string ReadTextFile(const std::string& APath) {
  std::error_code ec;
  if (std::filesystem::is_directory(APath, ec))
    throw std::runtime_error("'" + APath + "' is a folder");
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + APath + "'");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read '" + APath + "'");
  return text.str();
}

}  // namespace orv::cli
