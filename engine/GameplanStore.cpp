#include "engine/GameplanStore.h"

#include <cstddef>

#include "engine/GameplanBlobs.h"
#include "engine/Tutorials.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// The length a line edit counts: UTF-16 code units of the UTF-8 text.
std::size_t Utf16Length(const std::string& AText) {
  std::size_t n = 0;
  for (unsigned char c : AText) {
    if ((c & 0xC0) != 0x80) ++n;  // a lead or single byte starts a character
    if (c >= 0xF0) ++n;           // beyond the basic plane: a surrogate pair
  }
  return n;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F").
bool HasControlCharacter(const std::string& AText) {
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const auto c = static_cast<unsigned char>(AText[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < AText.size() && static_cast<unsigned char>(AText[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(AText[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

}  // namespace

std::string GameplanNameError(const std::string& AName) {
  if (Utf16Length(AName) > static_cast<std::size_t>(MaxGameplanNameLength))
    return "Name: longer than " + std::to_string(MaxGameplanNameLength) + " characters";
  if (HasControlCharacter(AName)) return "Name: holds a control character";
  if (AName.find_first_not_of(" ") == std::string::npos) return "Name: a game plan needs a name";
  if (TTutorials::IsTutorial(AName))
    return "Name: \"T: ...\" names a tutorial; you cannot save a tutorial";
  return {};
}

bool GameplanSave(TPMDatabase& ADb, TFGameplans& AData, bool AChanged) {
  TGameplanRow row = GameplanToRow(AData);
  const bool ok = ADb.GameplanSave(row, AChanged);
  AData.Datum = row.Datum;
  AData.idGameplan = row.idGameplan;
  return ok;
}

bool GameplanLoad(TPMDatabase& ADb, TFGameplans& AData, int AId, std::string& AWarning) {
  AWarning.clear();
  TGameplanRow row;
  std::string storeWarning;
  if (!ADb.GameplanLoad(row, AId, storeWarning)) return false;
  if (row.idGameplan != AId) return true;  // no such row
  AWarning = GameplanFromRow(row, AData);
  return true;
}

}  // namespace orv
