// Sets or unsets one environment variable for a scope and restores it after,
// so a test that redirects an address or a folder leaves no trace.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace orvtest {

class TScopedEnv {
 public:
  // AValue std::nullopt unsets the variable.
  TScopedEnv(const char* AName, std::optional<std::string> AValue) : FName(AName) {
    if (const char* old = std::getenv(AName)) FOld = old;
    if (AValue)
      ::setenv(AName, AValue->c_str(), 1);
    else
      ::unsetenv(AName);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  ~TScopedEnv() {
    if (FOld)
      ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
      ::unsetenv(FName.c_str());
  }

 private:
  std::string FName;
  std::optional<std::string> FOld;
};

}  // namespace orvtest
