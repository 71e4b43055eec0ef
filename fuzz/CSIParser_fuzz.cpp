// Writes arbitrary bytes as a CSI price file and reads it back through every
// CSI entry point, then walks the history.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "marketdata/CSIParser.h"

namespace {

// Made once and removed at exit; the name outlives every static destructor.
const std::string& DataFolder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/orvandel-csi-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    auto* name = new std::string(made);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(DataFolder(), ec);
    });
    return name;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string file = DataFolder() + "/FUZZ.csv";
  FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(AData, 1, ASize, out);
  std::fclose(out);

  orv::THistoricalData data;
  orv::TCSIParser parser(&data, DataFolder());
  if (parser.Initialize("FUZZ") == 0) {
    data.PendingInit();
    orv::THistoryResult kind;
    orv::TFSymbol_Prices price;
    double previous = 1;
    while (data.GetNext(kind, price)) {
      if (kind != orv::ypPrices) continue;
      orv::TVoid gap;
      gap.Add({price.Datum - 1u, 1, 0, 0});
      data.Adjust(gap, previous);
      data.Adjust(price, previous);
      previous = price.USP;
    }
  }
  orv::TDateValueSortlist list;
  parser.CreateAdjClosePrices(list, "FUZZ", orv::TTradeDate());
  orv::TCSIParser::LocalEndDate(DataFolder(), "FUZZ");
  orv::TCSIParser::EndDateFromText(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  return 0;
}
