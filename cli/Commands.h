// The command table of orvandel-cli.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::cli {

// Raised for wrong usage; its text is printed as the one-line error.
struct EUsage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TCommand {
  std::string Name;
  std::string Usage;
  std::string Summary;
  std::function<int(const std::vector<std::string>&, std::ostream&)> Run;
};

const std::vector<TCommand>& Commands();
// The housekeeping commands (backup, backups, restore, integrity, vacuum).
std::vector<TCommand> BackupCommands();

// Folds a message's line breaks into one line.
std::string OneLine(const std::string& AText);

}  // namespace orv::cli
