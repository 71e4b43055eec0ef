// A small catalogue for the watch-list views: three sectors (one with id 12,
// above the sector count), four industries, the exchanges, companies with and
// without histories, index constituents, the lists "Banks" and "Tech", and two
// game plans that both name "Tech".
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "store/Companies.h"
#include "store/CompanyHistory.h"
#include "store/GameplanRow.h"
#include "store/PMDatabaseFixture.h"

namespace orvtest {

class WatchlistDbTest : public PMDatabaseTest {
 protected:
  // Ids returned by WatchlistSave; tests compare them with later lookups to prove a list survived.
  int FTech = 0;
  int FBanks = 0;

  struct TCompanyRow {
    const char* Symbol;
    const char* Name;
    int Exchange;
    int Industry;
    // The status is also the summary class: 0 counts as active and 1 as not active in the tab
    // tests, and -1 means "no data".
    int Status;  // -1: no stored history
    bool SP500;
    bool DJIA;
  };

  void SetUp() override {
    PMDatabaseTest::SetUp();
    using namespace orv;
    Db().StockExchangeSave();
    TStringNumberList sectors, industries;
    sectors.AddNumber("Technology", 1);
    sectors.AddNumber("Finance", 2);
    sectors.AddNumber("Utilities", 12);
    industries.AddNumber("Software", 101);
    industries.AddNumber("Semiconductors", 102);
    industries.AddNumber("Banks", 201);
    industries.AddNumber("Electric", 1201);
    Db().SectorsAndIndustriesSave(&sectors, &industries);

    static constexpr TCompanyRow kRows[] = {
        {"AAPL", "Apple Inc.", 1, 102, 0, true, true},
        {"MSFT", "Microsoft Corp.", 1, 101, 0, true, true},
        {"ORCL", "Oracle Corp.", 2, 101, 1, true, false},
        {"ZZZ", "Sleepy Software", 3, 1201, -1, false, false},
        {"JPM", "JPMorgan Chase", 2, 201, 0, true, true},
        {"BRK.B", "Berkshire Hathaway B", 2, 201, 0, true, false},
        {"NEE", "NextEra Energy", 2, 1201, 0, true, false},
        {"SMB", "Small Bank", 1, 201, 0, false, false},
    };
    TCompanyList companies;
    TCompanyHistoryList histories;
    TSymbolInfoList sp500, djia;
    for (const TCompanyRow& r : kRows) {
      TFCompanies c = TFCompanies::Bare(r.Symbol, r.Name);
      c.Exchange = static_cast<TStockExchange>(r.Exchange);
      c.idIndustry = static_cast<std::int16_t>(r.Industry);
      // The sector is the industry id divided by 100, e.g. 1201 / 100 = 12 for Utilities and 201 /
      // 100 = 2 for Finance.
      c.idSector = static_cast<std::int16_t>(r.Industry / 100);
      companies.Add(c);
      // Rows with status -1 (only ZZZ) get no history record, which makes them the "no data"
      // class.
      if (r.Status >= 0) {
        TCompanyHistory h;
        h.Symbol = r.Symbol;
        h.Status = static_cast<TYahooStatus>(r.Status);
        h.DateStart = TTradeDate(700);
        h.DateEnd = TTradeDate(20000);
        histories.Add(h);
      }
      if (r.SP500) sp500.Add({r.Symbol, r.Name, 0, 0});
      if (r.DJIA) djia.Add({r.Symbol, r.Name, 0, 0});
    }
    Db().CompaniesSave(companies);
    Db().SaveHistoryList(histories);
    if (FWithConstituents) {
      Db().SP500ConstituentsUpdate(sp500);
      Db().DJIAConstituentsUpdate(djia);
    }
    // Tech is saved out of order on purpose; readers such as Stored sort the symbols before
    // comparing.
    FTech = Db().WatchlistSave("Tech", *Symbols({"MSFT", "AAPL", "ORCL", "ZZZ"}));
    FBanks = Db().WatchlistSave("Banks", *Symbols({"JPM", "BRK.B"}));
    // Both plans name Tech, so the save and delete dialogs for Tech have plans to list.
    SavePlan("Plan A", FTech);
    SavePlan("Plan B", FTech);
  }

  // Derived fixtures clear this before calling SetUp to leave the S&P500 and DJIA tables empty.
  bool FWithConstituents = true;

  void SavePlan(const std::string& AName, int AWatchlist) {
    orv::TGameplanRow plan;
    plan.Name = AName;
    // Writes the id low byte first, e.g. 0x0102 becomes bytes {0x02, 0x01, 0, 0}.
    for (int i = 0; i < 4; ++i)
      plan.Watchlist.Bytes[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(AWatchlist) >> (8 * i));
    plan.Watchlist.Valid = true;
    Db().GameplanSave(plan, true);
  }

  static std::unique_ptr<orv::TSymbolSortList> Symbols(std::initializer_list<const char*> AList) {
    auto list = std::make_unique<orv::TSymbolSortList>();
    for (const char* s : AList) list->Add(s);
    return list;
  }
  std::string Stored(const std::string& AName) {
    orv::TSymbolSortList list;
    // Looks the list up by name, so a name that was never saved yields whatever WatchlistDetails
    // returns for that id.
    Db().WatchlistDetails(list, Db().WatchlistID(AName));
    // Sorting ascending makes the result independent of the stored order, e.g. Tech reads
    // "AAPL,MSFT,ORCL,ZZZ".
    list.Sort(orv::ASC);
    std::string out;
    for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
    return out;
  }
};

// Runs AAction on the first modal dialog of type T that opens (checked every
// few milliseconds), once; the count tells whether it ran.
template <class T>
class TOnModal {
 public:
  explicit TOnModal(std::function<void(T*)> AAction) : FAction(std::move(AAction)) {
    // The timer polls on the event loop, so it also fires inside the nested loop of a modal exec.
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
        // Stopping before the action keeps it to one run, even when the action itself opens
        // another modal loop in which the timer would fire again.
        FTimer.stop();
        ++FRuns;
        FAction(d);
      }
    });
    FTimer.start();
  }
  int Runs() const { return FRuns; }

 private:
  std::function<void(T*)> FAction;
  // Destroying the watcher stops the timer, which is why tests scope watchers in blocks so they
  // cannot answer later dialogs.
  QTimer FTimer;
  int FRuns = 0;
};

}  // namespace orvtest
