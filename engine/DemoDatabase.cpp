/*
 * Builds a demo database as a new file from the installed demo files. BuildDemoDatabase checks the
 * sources and unpacks the xz-compressed tar of price files into a hidden work folder beside the
 * target. It then creates the tables and fills them in a fixed order: catalogue, price collection,
 * index members, watch list and game plan, tutorials. Only the finished file is hard-linked to the
 * target name, and the work folder is removed with everything in it, so a failure at any step
 * leaves no target. Every failure raises std::runtime_error with its reason.
 */
#include "engine/DemoDatabase.h"

#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/Paths.h"
#include "core/UiBridge.h"
#include "engine/GameplanStore.h"
#include "engine/PlanJson.h"
#include "engine/QuoteUpdate.h"
#include "engine/Quotes.h"
#include "engine/Tutorials.h"
#include "engine/VolatilityUpdate.h"
#include "engine/WatchlistImport.h"
#include "marketdata/BenchMark.h"
#include "marketdata/Catalogue.h"
#include "marketdata/Constituents.h"
#include "marketdata/SnP500.h"
#include "marketdata/SnP500Update.h"
#include "marketdata/Symbols.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// The demo's archive unpacks to about 22 MB; anything far beyond is no demo.
constexpr std::size_t kDemoArchiveMaxBytes = 256u * 1024 * 1024;
constexpr std::size_t kTarBlock = 512;

[[noreturn]] void DemoFail(const std::string& AText) { throw std::runtime_error(AText); }

std::string DemoReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) DemoFail("cannot read '" + APath + "'");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string XzDecode(const std::string& ACompressed, const std::string& AName) {
  // The guard passes the stream to lzma_end on every way out, the throws from DemoFail included.
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX gives the decoder no memory limit; the size of the output is capped below instead.
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK)
    DemoFail("cannot start the xz decoder for '" + AName + "'");
  std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&stream, lzma_end);
  std::string out;
  std::vector<std::uint8_t> buffer(1 << 20);
  stream.next_in = reinterpret_cast<const std::uint8_t*>(ACompressed.data());
  stream.avail_in = ACompressed.size();
  for (;;) {
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    // The whole archive is already in memory, so LZMA_FINISH is passed from the first call; each
    // round drains up to 1 MiB of output.
    const lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    // The cap is checked after every chunk, so at most one buffer beyond kDemoArchiveMaxBytes is
    // held before the run stops.
    if (out.size() > kDemoArchiveMaxBytes) DemoFail("'" + AName + "' unpacks to too much data");
    if (rc == LZMA_STREAM_END) return out;
    if (rc != LZMA_OK) DemoFail("'" + AName + "' is not a readable xz archive");
  }
}

// The field's octal number; -1 when it holds none.
long long TarOctal(const char* AField, std::size_t ASize) {
  long long value = 0;
  bool digits = false;
  // Reading stops at a NUL or a space, the terminators tar uses; for example, "00000001750 " gives
  // 1000.
  for (std::size_t i = 0; i < ASize && AField[i] != '\0' && AField[i] != ' '; ++i) {
    if (AField[i] < '0' || AField[i] > '7') return -1;
    value = value * 8 + (AField[i] - '0');
    digits = true;
    // Stopping once the value passes the archive cap keeps a long field from overflowing the
    // multiplication.
    if (value > static_cast<long long>(kDemoArchiveMaxBytes)) return -1;
  }
  return digits ? value : -1;
}

// A price file's name as the archive holds it ("./AAPL.csv"), reduced to the
// file name; "" for a name that is no plain file name.
std::string TarFileName(const std::string& AName) {
  // Everything up to the last slash is dropped, so "./AAPL.csv" becomes "AAPL.csv" and a name
  // ending in '/' becomes empty.
  const std::string name =
      AName.substr(AName.rfind('/') == std::string::npos ? 0 : AName.rfind('/') + 1);
  // No slash can pass the character check below, and "." and ".." are refused, so every written
  // file lands directly in the target folder.
  if (name.empty() || name == "." || name == ".." || name.size() > 64) return {};
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == '@' || c == '^' || c == '&' ||
                    c == '\'';
    if (!ok) return {};
  }
  return name;
}

bool DemoFileThere(const fs::path& APath, bool AFolder) {
  std::error_code ec;
  return AFolder ? fs::is_directory(APath, ec) : fs::is_regular_file(APath, ec);
}

// The work folder beside the target: removed with everything in it, whatever
// happens, unless the finished database has left it.
class TDemoWorkFolder {
 public:
  explicit TDemoWorkFolder(const fs::path& ATarget) {
    std::string pattern =
        (ATarget.parent_path() / ("." + ATarget.filename().string() + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
      DemoFail("cannot make a work folder beside '" + ATarget.string() + "'");
    FPath = pattern;
  }
  // Removal errors go into ec and are dropped, so the destructor never throws while an exception
  // unwinds.
  ~TDemoWorkFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  TDemoWorkFolder(const TDemoWorkFolder&) = delete;
  TDemoWorkFolder& operator=(const TDemoWorkFolder&) = delete;
  const fs::path& Path() const { return FPath; }

 private:
  fs::path FPath;
};

// The collection's messages, passed on as progress.
class TDemoLabel : public IUiLabel {
 public:
  explicit TDemoLabel(TDemoProgress AProgress) : FProgress(std::move(AProgress)) {}
  void SetText(const std::string& AText) override {
    // Empty texts and repeats of the last text are not passed on; FLast is updated either way.
    if (!AText.empty() && AText != FLast && FProgress) FProgress(AText);
    FLast = AText;
  }

 private:
  TDemoProgress FProgress;
  std::string FLast;
};

void DemoCatalogue(TPMDatabase& ADb, const std::string& AVendorFolder) {
  TSectorAndIndustry sectors(ADb);
  sectors.SetFolder(AVendorFolder);
  if (!sectors.Update(true)) DemoFail(sectors.Reason());
  TCompanies companies(ADb);
  companies.SetFolder(AVendorFolder);
  // The stand-in catalogue is whole with its 100 companies.
  companies.SetMinCompanies(100);
  if (!companies.Update(true)) DemoFail(companies.Reason());
  if (ADb.StockExchangeCount() == 0) ADb.StockExchangeSave();
}

// The stocks of a CSI folder: "<symbol>.csv" without the index files.
void DemoFolderSymbols(const std::string& AFolder, TSymbolSortList& AList) {
  std::set<std::string> seen;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(AFolder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() != ".csv") continue;
    std::string stem = entry.path().stem().string();
    // A trailing apostrophe is dropped from the stem, so "X.csv" and "X'.csv" both give X, and the
    // set keeps it only once.
    if (!stem.empty() && stem.back() == '\'') stem.pop_back();
    if (stem == BenchMarkSymbol(prCSI, tbSP500) || stem == BenchMarkSymbol(prCSI, tbDJIA)) continue;
    // A name that TSymbols::Verify does not accept comes back empty and is skipped.
    const std::string spelled = TSymbols::Verify(std::as_const(stem), prCSI);
    if (!spelled.empty() && seen.insert(spelled).second) AList.Add(spelled);
  }
  if (ec) DemoFail("cannot read the price folder '" + AFolder + "'");
}

// The collection's own steps run on the user-interface thread (their workers
// report there); this thread waits for the end.
void DemoRunCollection(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& ACalendar,
                       const std::string& APrices, const TDemoProgress& AProgress) {
  // Waiting here on the user-interface thread would block the calls waited for.
  if (UiBridge().IsUiThread())
    DemoFail("the demo is built off the user-interface thread, which serves the collection");
  std::unique_ptr<TQuoteUpdate> run;
  auto label = std::make_shared<TDemoLabel>(AProgress);
  // The run is made and started inside Synchronize, so it lives on the user-interface thread; only
  // the pointer is shared with this thread.
  UiBridge().Synchronize([&] {
    run = std::make_unique<TQuoteUpdate>(TQuoteUpdateContext{ADb, &AQuotes, ACalendar},
                                         TOnQuoteUpdateDone{}, label, nullptr);
    run->Update().SetCSIDirectory(APrices);
    run->Execute();
  });
  // Finished is polled every 50 ms, and each look goes through Synchronize rather than reading the
  // run from this thread.
  for (bool finished = false; !finished;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    UiBridge().Synchronize([&] { finished = run->Update().Finished(); });
  }
  std::string error;
  bool aborted = false;
  // Error and Aborted are read, and the run destroyed, on the user-interface thread too; an error
  // is reported before an abort.
  UiBridge().Synchronize([&] {
    error = run->Update().Error();
    aborted = run->Update().Aborted();
    run.reset();
  });
  if (!error.empty()) DemoFail(error);
  if (aborted) DemoFail("the price collection was stopped");
}

void DemoCollect(TPMDatabase& ADb, const std::string& APrices, const TDemoProgress& AProgress) {
  ADb.RepairTables();
  // The provider is set to CSI only on a database that has none, and AfterRestore follows that
  // save.
  if (ADb.Provider() == prNone) {
    ADb.ProviderSave(prCSI);
    ADb.AfterRestore();
  }
  TSymbolSortList symbols;
  DemoFolderSymbols(APrices, symbols);
  if (symbols.Count() == 0) DemoFail("the demo's price archive holds no stock");
  ADb.CompaniesAdd(symbols);
  TTradeDate asOf;
  TTradeDate::YahooToDate(asOf, DemoAsOf);
  ADb.DataAsOfSave(asOf);

  AProgress("Updating the index series");
  // A series of its own: the window's global one belongs to its open database.
  TSnP500 calendar;
  {
    TSnP500Update update(ADb, calendar);
    update.SetDatapath(APrices);
    update.Update(true);
  }
  // A failed load and an empty series both end the build, since the collection needs the calendar.
  if (!calendar.Load(ADb) || calendar.Count() == 0) DemoFail("the index series could not be built");

  TQuotesManager quotes(&ADb);
  DemoRunCollection(ADb, quotes, calendar, APrices, AProgress);
  // A collected database counts as collected: the window must not take it
  // for a new one and start a first collection over its data.
  if (!ADb.Initialized()) {
    ADb.Updates_Defaults();
    ADb.SetUpdateState(usDone);
  }
  AProgress("The volatility of random picks");
  UpdateStoredVolatility(ADb, quotes, true, RandomPicksVolatility(ADb, calendar),
                         [](const std::string&) {});
}

void DemoConstituents(TPMDatabase& ADb, const std::string& APages) {
  TSP500_Constituents members(ADb);
  const std::string sp500 = APages + "/sp500.html", djia = APages + "/djia.html";
  if (members.UpdateSnP500FromPage(DemoReadFile(sp500), sp500) < 0) DemoFail(members.Reason());
  if (members.UpdateDJIAFromPage(DemoReadFile(djia), djia) < 0) DemoFail(members.Reason());
}

void DemoWatchlistAndPlan(TPMDatabase& ADb, const std::string& ADemo) {
  TSymbolSortList symbols;
  std::string error;
  if (!TWatchlistImport::LoadFile(ADemo + "/demo-watchlist.txt", ADb.Provider(), symbols, error))
    DemoFail(error);
  ADb.WatchlistSave(DemoWatchlistName, symbols);

  const std::string file = ADemo + "/demo-plan.json";
  TTradeDate start, end;
  // The end of the quote history for the general list is the date the plan file is read and
  // verified against.
  ADb.QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
  TPlanFile plan;
  try {
    plan = PlanFromJson(DemoReadFile(file), end);
  } catch (const EPlanFile& e) {
    DemoFail("'" + file + "': " + e.what());
  }
  TFGameplans& p = plan.Plan;
  // A plan on its own watch list must find that list by name, for example the demo list saved just
  // above.
  if (!p.Watchlist.GWLSelected) {
    p.Watchlist.id = ADb.WatchlistID(p.WatchlistName);
    if (p.Watchlist.id <= 0) DemoFail("'" + file + "': no watch list '" + p.WatchlistName + "'");
  }
  TErrorList errors;
  if (!p.Verify(errors, end, ADb.WatchlistSize(p.Watchlist)))
    DemoFail("'" + file + "' is not valid: " + (errors.empty() ? std::string() : errors.front()));
  GameplanSave(ADb, p, true);
}

void DemoTutorials(TPMDatabase& ADb, const TDemoSources& ASources) {
  TTutorialSources sources;
  sources.SamplesPath = ASources.ShareFolder + "/samples";
  sources.EtfFile = ASources.DemoFolder() + "/" + TTutorials::EtfFileName;
  // LastQuoteDate is read from the database after the collection, so the tutorials see the demo's
  // own last quote.
  sources.LastQuoteDate = TTutorialSources::LastQuoteDateOf(ADb);
  TTutorials(ADb).Load(sources);
  // The vendor's dates fall before the demo has full portfolios: the setup
  // periods move to the demo's own weeks.
  TQuotesManager quotes(&ADb);
  // The quotes must load for the fit; a failure ends the build with the manager's LoadError.
  if (!quotes.Load()) DemoFail(quotes.LoadError());
  TSnP500 index;
  index.Load(ADb);
  TTutorials::FitToData(ADb, quotes, index);
}

}  // namespace

TDemoSources TDemoSources::Installed() { return {MyShareFolder()}; }

std::string TDemoSources::DemoFolder() const { return ShareFolder + "/demo"; }

std::string TDemoSources::Missing() const {
  if (ShareFolder.empty()) return "the program's shared data (share/orvandel)";
  const fs::path share(ShareFolder), demo(DemoFolder());
  const std::vector<std::pair<fs::path, bool>> needed{
      {demo / "csi-demo.tar.xz", false},
      {demo / "vendor", true},
      {demo / "demo-watchlist.txt", false},
      {demo / "demo-plan.json", false},
      {demo / TTutorials::EtfFileName, false},
      {share / "samples", true},
      {share / "constituents" / "sp500.html", false},
      {share / "constituents" / "djia.html", false},
  };
  // The first entry not found is returned as its path, in the order listed; an empty string means
  // everything is there.
  for (const auto& [path, folder] : needed)
    if (!DemoFileThere(path, folder)) return path.string();
  return {};
}

int UnpackDemoArchive(const std::string& AArchive, const std::string& AFolder) {
  const std::string tar = XzDecode(DemoReadFile(AArchive), AArchive);
  int files = 0;
  std::size_t at = 0;
  while (at + kTarBlock <= tar.size()) {
    const char* header = tar.data() + at;
    // An all-zero block is tar's end marker, and the number of files written so far is returned.
    if (std::all_of(header, header + kTarBlock, [](char c) { return c == '\0'; })) return files;
    // The ustar header holds the size at offset 124 in 12 octal characters, the type at 156 and
    // the name in the first 100 bytes.
    const long long size = TarOctal(header + 124, 12);
    // The size is checked against the bytes left before any data is used, so a cut-off archive
    // fails instead of reading past its end.
    if (size < 0 || at + kTarBlock + static_cast<std::size_t>(size) > tar.size())
      DemoFail("'" + AArchive + "' is damaged");
    const char type = header[156];
    // Type '0' or NUL marks a regular file; other entries, such as folders, write nothing, but
    // their data is still stepped over.
    if (type == '0' || type == '\0') {
      const std::string name = TarFileName(std::string(header, strnlen(header, 100)));
      if (name.empty()) DemoFail("'" + AArchive + "' holds a file name that is refused");
      std::ofstream out(fs::path(AFolder) / name, std::ios::binary | std::ios::trunc);
      out.write(header + kTarBlock, size);
      if (!out.flush()) DemoFail("cannot write '" + name + "' into '" + AFolder + "'");
      ++files;
    }
    // Data is padded to whole blocks: a 1000-byte file takes 512 + 1024 bytes, so the next header
    // starts 1536 bytes on.
    at += kTarBlock + (static_cast<std::size_t>(size) + kTarBlock - 1) / kTarBlock * kTarBlock;
  }
  DemoFail("'" + AArchive + "' ends without its end blocks");
}

void BuildDemoDatabase(const TDemoSources& ASources, const std::string& ATarget,
                       const TDemoProgress& AProgressIn) {
  // A missing callback becomes a no-op, so every progress call below can be made without a check.
  const TDemoProgress progress = AProgressIn ? AProgressIn : [](const std::string&) {};
  if (ATarget.empty()) DemoFail("no file named for the demo database");
  const fs::path target = fs::absolute(ATarget);
  std::error_code ec;
  // symlink_status looks at the link itself, so even a dangling link at the target counts as
  // existing.
  if (fs::exists(fs::symlink_status(target, ec)))
    DemoFail("'" + target.string() + "' exists already; the demo is built only as a new file");
  if (const std::string missing = ASources.Missing(); !missing.empty())
    DemoFail("the demo's files are not installed: " + missing + " is missing");
  fs::create_directories(target.parent_path(), ec);
  if (!DemoFileThere(target.parent_path(), true))
    DemoFail("cannot make the folder '" + target.parent_path().string() + "'");

  TDemoWorkFolder work(target);
  const fs::path prices = work.Path() / "prices";
  const fs::path part = work.Path() / target.filename();
  fs::create_directory(prices);

  progress("Unpacking the demo's price files");
  UnpackDemoArchive(ASources.DemoFolder() + "/csi-demo.tar.xz", prices.string());

  progress("Creating the database");
  const TKovoTableError created = TKovoTables::Execute(part.string(), false);
  if (created != TKovoTableError::deInitialized)
    DemoFail(std::string("could not create the database: ") + KovoTableErrorReason(created));
  {
    // The database object is closed at the end of this block, before the file is linked to its
    // name.
    TPMDatabase db(part.string());
    progress("Sectors, industries and companies");
    // Before the collection, as a database made on the command line gets them.
    DemoCatalogue(db, ASources.DemoFolder() + "/vendor");
    progress("Collecting the prices as of " + std::string(DemoAsOf));
    DemoCollect(db, prices.string(), progress);
    // After the collection: members without demo data join the catalogue
    // unclassified, and the collection would count each as an error.
    progress("S&P 500 and DJIA members");
    DemoConstituents(db, ASources.ShareFolder + "/constituents");
    progress("The demo watch list and game plan");
    DemoWatchlistAndPlan(db, ASources.DemoFolder());
    progress("The tutorials");
    DemoTutorials(db, ASources);
  }
  // Only a complete database takes the demo's name; a link, unlike a rename,
  // never replaces a file that appeared there meanwhile.
  if (link(part.c_str(), target.c_str()) != 0)
    DemoFail("cannot store the demo database as '" + target.string() +
             "': " + std::strerror(errno));
  // Any error from copying the notice is ignored: the database is already in place, and a missing
  // notice does not undo it.
  fs::copy_file(ASources.DemoFolder() + "/NOTICE.txt", target.string() + ".notice",
                fs::copy_options::overwrite_existing, ec);
  progress("The demo database is ready");
}

}  // namespace orv
