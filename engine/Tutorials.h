// TTutorials: the six example strategies a new user can load - ready-made
// game plans with their watch lists and two example broker profiles - and
// their removal. Tutorial items are ordinary plans, lists and brokers that
// are told apart only by their names.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/Provider.h"
#include "core/TradeDate.h"
#include "engine/Gameplan.h"

namespace orv {

class TQuotesManager;
class TSnP500;

class TPMDatabase;

enum TTutorial : int {
  ttBest15ETF = 0,
  ttBest12EPS,
  ttBestCoveredStocks,
  ttBestDivStocks,
  ttSnP500,
  ttMaxAbsReturn,
};
inline constexpr int TutorialCount = 6;

// One flag per tutorial: its game plan is stored.
using TTutorialStates = std::array<bool, TutorialCount>;

// Where a load takes the watch lists and the back-test end from.
struct TTutorialSources {
  std::string SamplesPath;   // folder of the sample symbol lists; empty: none
  std::string EtfFile;       // the CSI symbol list of the ETF tutorial
  TTradeDate LastQuoteDate;  // the last date of the loaded quotes

  // The configured samples folder, the ETF list under the configured CSI
  // root and the last quote date (the quotes manager's, else the database's).
  static TTutorialSources FromConfiguration(TPMDatabase& ADb);
  // The ETF list's place under a CSI root folder.
  static std::string EtfFileOf(const std::string& ACSIRoot);
  // The last date of the loaded quotes, else the end of the stored history.
  static TTradeDate LastQuoteDateOf(TPMDatabase& ADb);
};

class TTutorials {
 public:
  // AOnUpdate (may be empty) receives the tutorial states after every change;
  // the data-collection tab shows them as its check boxes.
  using TOnUpdate = std::function<void(const TTutorialStates&)>;

  static constexpr const char* Prefix = "T:";
  static constexpr const char* EtfFileName = "ORV_ETF_SymbolSource.CSV";

  explicit TTutorials(TPMDatabase& ADb, TOnUpdate AOnUpdate = {});

  // Reads the states from the database and reports them.
  void UpdateGUI();
  TTutorialStates States();

  // Loads every tutorial and the example brokers, then UpdateGUI. Always
  // answers an empty text.
  std::string Load();
  std::string Load(const TTutorialSources& ASources);
  // Deletes the tutorial plans, watch lists and example brokers (by their
  // exact names: a user's "ST: momentum" stays), then UpdateGUI.
  void Remove();

  // When any tutorial plan (or the first example broker, which stays until
  // the tutorials are loaded again) is stored, removes and loads the
  // tutorials again; otherwise nothing.
  static void Upgrade(TPMDatabase& ADb);
  static void Upgrade(TPMDatabase& ADb, const TTutorialSources& ASources);

  // ---- names
  // The name contains "T:" anywhere.
  static bool IsTutorial(const std::string& AName);
  // Without its first "T:" and the blanks around the rest; unchanged without "T:".
  static std::string Trim(const std::string& AName);
  static std::string GameplanName(TTutorial ATutorial);
  // "T: " + the tutorial's watch-list base name; empty for the tutorial
  // without a watch list.
  static std::string WatchlistName(TTutorial ATutorial);
  // The watch-list name of a tutorial game plan; empty for any other name.
  static std::string WatchlistName(const std::string& AName);
  // The tutorial whose game plan has exactly this name, or -1.
  static int TutorialOf(const std::string& AName);
  // "T: Broker" + ANumber.
  static std::string BrokerName(int ANumber);

  // Fits the stored tutorial plans with optimal weighting to the stocks of
  // this database, as the weighting's "|<" does: a setup period that begins
  // before its portfolios can be full moves to the first weeks where they
  // are (the back test then starts after it); without such weeks optimal
  // weighting is switched off. The vendor's dates need the vendor's data: on
  // a small or late database (the demo) the plans otherwise cannot run.
  // Answers the number of plans changed.
  static int FitToData(TPMDatabase& ADb, const TQuotesManager& AQuotes, const TSnP500& AIndex);

  // ---- helpers of the game plan tab and the constituents download
  // Saves the stored S&P 500 members as the watch list "T: SnP500" and
  // answers its id; without AForce only when that list already exists (else 0).
  static int RefreshSnP500(TPMDatabase& ADb, bool AForce);
  // Broker1 for a tutorial plan with the Yahoo provider, otherwise Broker2,
  // becomes the database's active broker.
  static bool SelectBroker(TPMDatabase& ADb, const std::string& AName);
  // For the first five tutorial plans: a back-test end other than
  // ALastQuoteDate becomes that date and the plan is saved as changed.
  // True when the plan was changed. An empty date changes nothing.
  static bool SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan, TTradeDate ALastQuoteDate);
  // The same with the last date of the loaded quotes.
  static bool SetBacktestEndDate(TPMDatabase& ADb, TFGameplans& APlan);

  // The plan a load writes for ATutorial (not saved).
  static TFGameplans BuildGameplan(TTutorial ATutorial, int AWatchlistId, TProvider AProvider,
                                   TTradeDate ALastQuoteDate);

 private:
  static void LoadAll(TPMDatabase& ADb, const TTutorialSources& ASources);
  // AKeepLoadedBrokers leaves the brokers LoadAll writes (the upgrade's mark).
  static void RemoveAll(TPMDatabase& ADb, bool AKeepLoadedBrokers = false);
  static int SaveWatchlist(TPMDatabase& ADb, TTutorial ATutorial, const TTutorialSources& ASources);
  static void SaveBrokers(TPMDatabase& ADb);

  TPMDatabase& FDb;
  TOnUpdate FOnUpdate;
};

}  // namespace orv
