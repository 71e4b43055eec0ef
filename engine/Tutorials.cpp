/*
 * Builds, loads, fits and removes the tutorial game plans, their watch lists and the example
 * brokers, which are identified only by the fixed names in kNames and BrokerName. A load takes its
 * sources (samples folder, CSI ETF list, last quote date), saves each tutorial's watch list from a
 * file or from the stored S&P 500 members, builds the plan around that list's id and saves it,
 * then writes the brokers. Removal deletes by those exact names. Upgrade removes and reloads in
 * place, using the first broker as its mark that tutorials were present. FitToData and
 * SetBacktestEndDate adjust stored plans afterwards.
 */
#include "engine/Tutorials.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "engine/DatabaseUpgrade.h"
#include "engine/GameplanStore.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/Constituents.h"
#include "marketdata/Symbols.h"
#include "marketdata/TutorialSnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// The fixed names one tutorial writes.
struct TTutorialNames {
  const char* Gameplan;
  const char* WatchlistBase;  // empty: the tutorial has no watch list
};

// One entry per TTutorial value, in enum order: GameplanName, WatchlistName, TutorialOf and
// SaveWatchlist index or scan this table directly, so a reordered enum would pair plans with the
// wrong names.
constexpr TTutorialNames kNames[TutorialCount] = {
    {"T: Best15ETF", "ETF-collection"},
    {"T: Best12EPS", "Best_EPS_Collection"},
    {"T: BestCoveredStocks", "Twenty_Analysts"},
    {"T: BestDivStocks", "DivStocks"},
    {"T: SnP500", "SnP500"},
    {"T: MaxAbsReturn1000stocks2017", ""},
};

// Brokers 3 and 4 were example profiles once; Remove still clears them.
constexpr int kBrokersLoaded = 2;
// Load writes brokers 1 to kBrokersLoaded. RemoveAll deletes brokers 1 to kBrokersRemoved, or only
// those above kBrokersLoaded when the loaded ones are kept.
constexpr int kBrokersRemoved = 4;

// Turns a fixed date text of the plans below into a trade date with TTradeDate::YahooToDate.
TTradeDate Date(const char* AYahooDate) {
  TTradeDate d;
  TTradeDate::YahooToDate(d, AYahooDate);
  return d;
}

// Every tutorial rule uses the srBetween range mode; only the selection, limits, sort order and
// count vary.
TKovoSelectValues Rule(bool ASelected, float AMin, float AMax, TSortOrder AOrder, int ACount) {
  return TKovoSelectValues::Create(ASelected, AMin, AMax, srBetween, AOrder, ACount);
}

// Strips spaces, tabs, CR and LF from both ends; an empty or all-blank text gives an empty string.
std::string TrimBlanks(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(first, last - first + 1);
}

// False for an empty path, a folder or any file-system error; the error_code overload reports
// errors instead of throwing.
bool FileExists(const std::string& APath) {
  std::error_code ec;
  return !APath.empty() && std::filesystem::is_regular_file(APath, ec);
}

// The second comma-separated field of every line of the CSI symbol list.
std::vector<std::string> ReadEtfFile(const std::string& APath) {
  std::vector<std::string> out;
  // Binary mode leaves the CR of a CRLF line in the text; TrimBlanks removes it when the symbol is
  // the last field.
  std::ifstream in(APath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const auto comma = line.find(',');
    // Lines without any comma are skipped.
    if (comma == std::string::npos) continue;
    const auto next = line.find(',', comma + 1);
    std::string field = TrimBlanks(
        line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
      field = field.substr(1, field.size() - 2);
    // Empty fields and fields longer than MaxSymbolLength are dropped.
    if (!field.empty() && field.size() <= MaxSymbolLength) out.push_back(field);
  }
  return out;
}

std::vector<std::string> ReadSampleFile(const std::string& APath) {
  std::vector<std::string> out;
  TSymbolSortList list;
  // A list that fails to load gives no symbols; each loaded entry is trimmed.
  if (!list.LoadFromFile(APath)) return out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(TrimBlanks(list[i]));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- sources

std::string TTutorialSources::EtfFileOf(const std::string& ACSIRoot) {
  // An unconfigured CSI root gives an empty path, which FileExists later rejects. Otherwise the
  // result is the root, a delimiter, Data, a delimiter and EtfFileName.
  if (ACSIRoot.empty()) return {};
  return IncludeTrailingPathDelimiter(ACSIRoot) + "Data" + PathDelim + TTutorials::EtfFileName;
}

TTutorialSources TTutorialSources::FromConfiguration(TPMDatabase& ADb) {
  TTutorialSources s;
  s.SamplesPath = TMyIniFile::GetSamplesPath();
  // Without a configured folder the samples installed with the program serve.
  if (s.SamplesPath.empty()) {
    const std::string share = MyShareFolder();
    std::error_code ec;
    if (!share.empty() && std::filesystem::is_directory(share + PathDelim + "samples", ec))
      s.SamplesPath = share + PathDelim + "samples";
  }
  s.EtfFile = EtfFileOf(TMyIniFile::GetCSIDirectories().Root);
  s.LastQuoteDate = LastQuoteDateOf(ADb);
  return s;
}

TTradeDate TTutorialSources::LastQuoteDateOf(TPMDatabase& ADb) {
  // The quotes manager's end is used only when an instance exists and its end is valid; otherwise
  // the end of the stored quote period from the database.
  if (const TQuotesManager* qm = TQuotesManager::Instance(); qm && qm->HistoryEnd().IsValid())
    return qm->HistoryEnd();
  TTradeDate start, end;
  ADb.QuotesHistoryPeriod(start, end);
  return end;
}

// ---------------------------------------------------------------- names

bool TTutorials::IsTutorial(const std::string& AName) {
  // Matches "T:" at any position. The delete paths use the exact names instead.
  return AName.find(Prefix) != std::string::npos;
}

std::string TTutorials::Trim(const std::string& AName) {
  // Example: "T: SnP500" loses "T:" and the leading blank and becomes "SnP500". Only the first
  // occurrence is removed.
  const auto p = AName.find(Prefix);
  if (p == std::string::npos) return AName;
  std::string rest = AName;
  rest.erase(p, std::char_traits<char>::length(Prefix));
  return TrimBlanks(rest);
}

std::string TTutorials::GameplanName(TTutorial ATutorial) {
  // Out-of-range values, including the -1 of TutorialOf, give an empty name.
  if (ATutorial < 0 || ATutorial >= TutorialCount) return {};
  return kNames[ATutorial].Gameplan;
}

std::string TTutorials::WatchlistName(TTutorial ATutorial) {
  // An empty base name (the MaxAbsReturn entry) also gives an empty name. ttSnP500 gives "T:
  // SnP500".
  if (ATutorial < 0 || ATutorial >= TutorialCount || !*kNames[ATutorial].WatchlistBase) return {};
  return std::string("T: ") + kNames[ATutorial].WatchlistBase;
}

std::string TTutorials::WatchlistName(const std::string& AName) {
  const int t = TutorialOf(AName);
  return t < 0 ? std::string() : WatchlistName(static_cast<TTutorial>(t));
}

int TTutorials::TutorialOf(const std::string& AName) {
  // Exact, case-sensitive comparison with each game-plan name.
  for (int t = 0; t < TutorialCount; ++t)
    if (AName == kNames[t].Gameplan) return t;
  return -1;
}

std::string TTutorials::BrokerName(int ANumber) { return "T: Broker" + std::to_string(ANumber); }

// ---------------------------------------------------------------- tab helpers

int TTutorials::RefreshSnP500(TPMDatabase& ADb, bool AForce) {
  return RefreshTutorialSnP500(ADb, AForce);
}

bool TTutorials::SelectBroker(TPMDatabase& ADb, const std::string& AName) {
  // Broker 1, which SaveBrokers writes with no dividend tax, is chosen only for a tutorial plan on
  // Yahoo data. Any other plan or provider gets Broker 2, which has 15 dividend tax.
  const bool first = TutorialOf(AName) >= 0 && ADb.Provider() == prYahoo;
  return ADb.BrokerSelect(BrokerName(first ? 1 : 2));
}

bool TTutorials::SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan,
                                    TTradeDate ALastQuoteDate) {
  const int t = TutorialOf(APlan.Name);
  // The MaxAbsReturn plan keeps the fixed back-test dates BuildGameplan gives it, so it is never
  // moved.
  if (t < 0 || t == ttMaxAbsReturn || !ALastQuoteDate.IsValid()) return false;
  // An unchanged end neither saves the plan nor counts as a change.
  if (APlan.Backtest.End_Date == ALastQuoteDate) return false;
  APlan.Backtest.End_Date = ALastQuoteDate;
  GameplanSave(ADb, APlan, true);
  return true;
}

bool TTutorials::SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan) {
  // Checked before LastQuoteDateOf, so a plan that is not a tutorial costs no date lookup.
  if (TutorialOf(APlan.Name) < 0) return false;
  return SetBacktestEndDate(ADb, APlan, TTutorialSources::LastQuoteDateOf(ADb));
}

// ---------------------------------------------------------------- plans

TFGameplans TTutorials::BuildGameplan(TTutorial ATutorial, int AWatchlistId, TProvider AProvider,
                                      TTradeDate ALastQuoteDate) {
  const bool yahoo = AProvider == prYahoo;
  // Starts from the defaults for the last quote date. A watch-list id of 0 (no list saved) is kept
  // as given.
  TFGameplans p = TFGameplans::Defaults(ALastQuoteDate);
  p.Name = GameplanName(ATutorial);
  p.WatchlistName = WatchlistName(ATutorial);
  p.Watchlist.id = AWatchlistId;
  // Each plan uses its own watch list; only MaxAbsReturn turns GWLSelected back on.
  p.Watchlist.GWLSelected = false;
  p.Backtest.End_Date = ALastQuoteDate;
  p.Risks.PriceWeighting = pwASP;
  p.Risks.Weighting.IsSelected = true;

  TGPRules& r = p.Rules;
  TSurvivalTurns& st = r.SurvivalTurns;
  TGPRisks& k = p.Risks;
  // All tutorials except MaxAbsReturn set their survival turns through this lambda, always with
  // IsSelected and Fallers on.
  auto turns = [&st](bool ALongSelected, int ALong, int AShort, bool AAdaptive) {
    st.IsSelected = true;
    st.Fallers = true;
    st.LongSelected = ALongSelected;
    st.Long = ALong;
    st.Short = AShort;
    st.AdaptiveStockCounting = AAdaptive;
  };

  switch (ATutorial) {
    case ttBest15ETF:
      r.ADTL = Rule(true, 1, 1000000, soNONE, 12);
      r.USP = Rule(true, 5, 100, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 150, soNONE, 12);
      r.MAR = Rule(true, -10, 10, DESC, 40);
      r.TREND = Rule(false, -100, 100, soNONE, 51);
      turns(false, 2, 1, false);
      k.PFSize = 15;
      k.Weighting.StartDate = Date("20080120");
      p.Backtest.InitialCapital = 60000;
      break;
    case ttBest12EPS:
      r.ADTL = Rule(true, 0.5f, 1000000, soNONE, 12);
      r.USP = Rule(true, 5, 100, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 160, soNONE, 12);
      // Some counts and orders depend on the provider: here Yahoo data gets 80 and other providers
      // get 70.
      r.MAR = Rule(true, -10, 10, ASC, yahoo ? 80 : 70);
      r.TREND = Rule(false, -100, 100, soNONE, 51);
      turns(false, 2, 1, true);
      k.PFSize = 12;
      k.Weighting.Criterion = tcReward;
      k.Weighting.StartDate = Date("19810330");
      p.Backtest.InitialCapital = 60000;
      break;
    case ttBestCoveredStocks:
      r.ADTL = Rule(true, 1.5f, 1000000, soNONE, 24);
      r.USP = Rule(true, 5, 100, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 150, soNONE, 15);
      r.MAR = Rule(true, -10, 10, DESC, 110);
      turns(!yahoo, 2, 1, !yahoo);
      k.PFSize = 12;
      k.Weighting.Criterion = tcRisk;
      k.Weighting.StartDate = Date("19840702");
      p.Backtest.InitialCapital = 180000;
      break;
    case ttBestDivStocks:
      r.ADTL = Rule(true, 1, 1000000, soNONE, 12);
      r.USP = Rule(true, 5, 100, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 150, soNONE, 12);
      r.MAR = Rule(true, -10, 10, yahoo ? DESC : ASC, 66);
      turns(true, 2, 1, true);
      k.PFSize = 12;
      k.Trade = ttLongShort;
      k.HedgeRatio = 40;
      k.Weighting.StartDate = Date("19820425");
      p.Backtest.InitialCapital = 60000;
      break;
    case ttSnP500:
      r.ADTL = Rule(true, 1, 1000000, soNONE, 12);
      r.USP = Rule(true, 5, 100, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 150, soNONE, 12);
      r.MAR = Rule(true, -10, 10, ASC, 210);
      turns(true, 28, 14, true);
      k.PFSize = 100;
      k.HoldingPeriodWeeks = 13;
      k.Trade = ttLongShort;
      k.HedgeRatio = 35;
      k.Weighting.Criterion = tcReward;
      k.Weighting.StartDate = Date("19841210");
      // Clears bit 10 of the sector mask and turns the filters on, so the plan's watch list is
      // filtered without that sector.
      p.Watchlist.Filters.Sectors &= static_cast<std::uint16_t>(~(1u << 10));
      p.Watchlist.FiltersSelected = true;
      p.WorstRun.IsSelected = true;
      p.Backtest.InitialCapital = 500000;
      break;
    case ttMaxAbsReturn:
      r.ADTL = Rule(true, 25, 1000000, soNONE, 12);
      r.USP = Rule(true, 5, 1000000, soNONE, 12);
      r.ASP = Rule(true, 0.5f, 1000000, DESC, 1000);
      k.PFSize = 1000;
      k.HoldingPeriodWeeks = 52;
      k.HoldingInfinite = true;
      k.Trade = ttLong;
      k.Weighting.IsSelected = false;
      k.Weighting.LearningPeriodHPs = 1;
      p.Watchlist.GWLSelected = true;
      p.Backtest.InitialCapital = 250000000;
      p.Backtest.Start_Date = Date("20161230");
      p.Backtest.End_Date = Date("20171230");
      // The weighting start is the back-test start minus 364u. This case returns early and keeps
      // its fixed dates instead of deriving them as the others do.
      k.Weighting.StartDate = p.Backtest.Start_Date - 364u;
      return p;
  }
  // Shared tail of the other five tutorials. The worst-run criterion follows the weighting
  // criterion, and the back test starts at the weighting's end date, so it begins after the setup
  // period.
  p.WorstRun.Criterion = k.Weighting.Criterion;
  p.Backtest.Start_Date = k.WeightingEndDate();
  return p;
}

int TTutorials::FitToData(TPMDatabase& ADb, const TQuotesManager& AQuotes, const TSnP500& AIndex) {
  int changed = 0;
  for (int i = 0; i < TutorialCount; ++i) {
    const int id = ADb.GameplanID(GameplanName(static_cast<TTutorial>(i)));
    TFGameplans plan;
    std::string warning;
    // Tutorials that were never loaded, and plans that fail to load, are skipped.
    if (id <= 0 || !GameplanLoad(ADb, plan, id, warning)) continue;
    TGPWeighting& w = plan.Risks.Weighting;
    // Only plans with optimal weighting and a finite holding period are fitted.
    if (!w.IsSelected || plan.Risks.HoldingInfinite) continue;
    TPortfolioHandler handler(AQuotes, AIndex, &ADb);
    int week = 0;
    const std::string error = handler.GetWeightingStartWeek(week, plan);
    if (!error.empty()) {
      // A watch list that cannot be read is not the data's fault: left alone.
      if (error != TPortfolioHandler::NoWeightingWeeks) continue;
      w.IsSelected = false;
    } else if (week > static_cast<int>(w.StartDate.PortfolioStartWeek())) {
      w.StartDate = TTradeDate::Date(static_cast<std::uint16_t>(week), 5);
      plan.Backtest.Start_Date = plan.Risks.WeightingEndDate();
    } else {
      continue;
    }
    // Reached only after one of the two changes above, so each saved plan counts once.
    GameplanSave(ADb, plan, true);
    ++changed;
  }
  return changed;
}

// ---------------------------------------------------------------- load and remove

TTutorials::TTutorials(TPMDatabase& ADb, TOnUpdate AOnUpdate)
    : FDb(ADb), FOnUpdate(std::move(AOnUpdate)) {}

TTutorialStates TTutorials::States() {
  TTutorialStates s{};
  for (int t = 0; t < TutorialCount; ++t)
    s[t] = FDb.GameplanID(GameplanName(static_cast<TTutorial>(t))) > 0;
  return s;
}

void TTutorials::UpdateGUI() {
  const TTutorialStates s = States();
  if (FOnUpdate) FOnUpdate(s);
}

std::string TTutorials::Load() { return Load(TTutorialSources::FromConfiguration(FDb)); }

std::string TTutorials::Load(const TTutorialSources& ASources) {
  LoadAll(FDb, ASources);
  // The callback receives the new states before Load answers its empty text.
  UpdateGUI();
  return {};
}

void TTutorials::Remove() {
  RemoveAll(FDb);
  UpdateGUI();
}

void TTutorials::Upgrade(TPMDatabase& ADb) {
  Upgrade(ADb, TTutorialSources::FromConfiguration(ADb));
}

void TTutorials::Upgrade(TPMDatabase& ADb, const TTutorialSources& ASources) {
  // The tutorial brokers are written first and stay until the tutorials are
  // loaded again: a run killed between the removal and the loading still
  // finds its mark and loads them when it is resumed.
  TFBroker mark;
  // Broker 1 counts as the mark on its own, even when every tutorial plan is gone.
  bool any = ADb.BrokerLoad(mark, BrokerName(1));
  for (int t = 0; t < TutorialCount && !any; ++t)
    any = ADb.GameplanID(GameplanName(static_cast<TTutorial>(t))) > 0;
  if (!any) return;
  // The brokers are written first and RemoveAll then keeps brokers 1 and 2, so the mark survives
  // until the reload.
  SaveBrokers(ADb);
  UpgradeKillPoint();
  RemoveAll(ADb, true);
  UpgradeKillPoint();
  LoadAll(ADb, ASources);
}

void TTutorials::LoadAll(TPMDatabase& ADb, const TTutorialSources& ASources) {
  const TProvider provider = ADb.Provider();
  for (int i = 0; i < TutorialCount; ++i) {
    const auto t = static_cast<TTutorial>(i);
    // The ETF tutorial reads the CSI symbol list and is loaded only for the CSI provider.
    if (t == ttBest15ETF && provider != prCSI) continue;
    // The list is saved before the plan because the plan stores its id; 0 means no list.
    const int id = SaveWatchlist(ADb, t, ASources);
    TFGameplans plan = BuildGameplan(t, id, provider, ASources.LastQuoteDate);
    GameplanSave(ADb, plan, true);
    UpgradeKillPoint();
  }
  SaveBrokers(ADb);
}

int TTutorials::SaveWatchlist(TPMDatabase& ADb, TTutorial ATutorial,
                              const TTutorialSources& ASources) {
  std::vector<std::string> symbols;
  switch (ATutorial) {
    // MaxAbsReturn has no list. SnP500 is refreshed with force, and its id is returned directly
    // without the filtering below.
    case ttMaxAbsReturn:
      return 0;
    case ttSnP500:
      return RefreshSnP500(ADb, true);
    case ttBest15ETF:
      // A missing ETF file leaves no symbols, so no list is saved and the answer is 0.
      if (FileExists(ASources.EtfFile)) symbols = ReadEtfFile(ASources.EtfFile);
      break;
    default: {
      // Without a samples folder no list is saved. Otherwise the file is the base name plus
      // ".txt", for example DivStocks.txt.
      if (ASources.SamplesPath.empty()) return 0;
      const std::string file = IncludeTrailingPathDelimiter(ASources.SamplesPath) +
                               kNames[ATutorial].WatchlistBase + ".txt";
      if (FileExists(file)) symbols = ReadSampleFile(file);
      break;
    }
  }
  // The symbols come from files outside the program and may later name
  // files and download addresses: only safe spellings are kept.
  const TProvider provider = ADb.Provider();
  std::set<std::string> seen;
  TSymbolSortList list;
  for (const std::string& s : symbols) {
    const std::string symbol = TSymbols::Verify(s, provider);
    // Verify adjusts the spelling for the provider. Unsafe results and repeats are dropped, and
    // the first occurrence is kept: two lines of ABC give one entry.
    if (SafeSymbol(symbol) && seen.insert(symbol).second) list.Add(symbol);
  }
  // An empty result saves no list, and the plan is built with id 0.
  if (list.Count() == 0) return 0;
  return ADb.WatchlistSave(WatchlistName(ATutorial), list);
}

void TTutorials::SaveBrokers(TPMDatabase& ADb) {
  for (int n = 1; n <= kBrokersLoaded; ++n) {
    TFBroker b = TFBroker::Defaults();
    b.Name = BrokerName(n);
    b.TransactionCosts = 0;
    // Both brokers have zero transaction costs; Broker 1 has dividend tax 0 and Broker 2 has 15.
    b.DividendTax = n == 1 ? 0 : 15;
    ADb.BrokerSave(b, false);
  }
}

void TTutorials::RemoveAll(TPMDatabase& ADb, bool AKeepLoadedBrokers) {
  // Only the names the tutorials write: a user's own item whose name merely
  // contains "T:" is not ours to delete.
  for (int i = 0; i < TutorialCount; ++i) {
    const auto t = static_cast<TTutorial>(i);
    // Deletes are issued for every name, whether or not it is stored.
    ADb.GameplanDelete(GameplanName(t));
    const std::string list = WatchlistName(t);
    if (!list.empty()) ADb.WatchlistDelete(list);
  }
  bool activeRemoved = false;
  // Example: with kept brokers only 3 and 4 are deleted; otherwise 1 to 4.
  for (int n = AKeepLoadedBrokers ? kBrokersLoaded + 1 : 1; n <= kBrokersRemoved; ++n) {
    ADb.BrokerDelete(BrokerName(n));
    // After each delete, the name is compared with the database's active broker.
    activeRemoved = activeRemoved || ADb.Broker().Name == BrokerName(n);
  }
  // The cached broker must not outlive its row.
  if (activeRemoved) {
    ADb.BrokerSelect(std::string());
    ADb.BrokerSelect();
  }
}

}  // namespace orv
