#include "app/Startup.h"

#include <atomic>

namespace orv {

namespace {
std::atomic<TKovoTableError> gStartupError{TKovoTableError::deNoError};
}

TKovoTableError StartupError() { return gStartupError.load(); }
void SetStartupError(TKovoTableError AError) { gStartupError.store(AError); }

std::string StartupErrorString() {
  std::string reason = KovoTableErrorReason(StartupError());
  if (!reason.empty()) reason += ".";
  return "Application aborted: " + reason;
}

bool StartupAllowsMainWindow(TKovoTableError AError) {
  return AError == TKovoTableError::deNoError || AError == TKovoTableError::deInitialized ||
         AError == TKovoTableError::deUpgrade;
}

TKovoTableError StartupCheck(const std::string& APath, std::uint16_t& AVersion) {
  TKovoTableError result;
  try {
    result = TKovoTables::Verify(APath, AVersion);
  } catch (const std::exception&) {
    // Not a database at all (a locked or forbidden file was answered above):
    // the wizard offers to create or find one instead of an upgrade that
    // could not work on it; creating over the file asks first.
    AVersion = 0;
    result = TKovoTableError::deNotFound;
  }
  SetStartupError(result);
  return result;
}

TKovoTableError DatabaseCreateOrFindCore(const std::string& APath, bool VerifyOnly) {
  TKovoTableError result;
  try {
    result = TKovoTables::Execute(APath, VerifyOnly);
  } catch (const std::exception&) {
    result = VerifyOnly ? TKovoTableError::deVersion : TKovoTableError::deCreate;
  }
  SetStartupError(result);
  return result;
}

}  // namespace orv
