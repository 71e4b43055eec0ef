// Broker profiles and game plans.
#include <charconv>

#include "core/DateTime.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// Costs pass through StoredCost and are widened to double before binding.
double CostValue(float AValue) { return StoredCost(AValue); }

template <int N>
TBlobRef Blob(const TGameplanPart<N>& APart) {
  return {APart.Bytes.data(), N};
}

template <int N>
void ReadPart(const TSQLiteUniTable& t, int AColumn, TGameplanPart<N>& APart) {
  APart.Valid = t.VerifyBlob(AColumn, APart.Bytes.data(), N);
}

}  // namespace

// ---------------------------------------------------------------- brokers

bool TPMDatabase::BrokerLoad(TFBroker& ABroker, const std::string& AName) {
  // An empty name, an empty table, or no row with this name all give the defaults and false.
  if (AName.empty() || TableSize(dtBroker) == 0 ||
      GetTableString(SqlText("SELECT Name FROM [%s] WHERE Name=?;", {T(dtBroker)}), AName)
          .empty()) {
    ABroker = TFBroker::Defaults();
    return false;
  }
  auto t = GetUniTable(
      SqlText("SELECT Name,Active,TransactionCosts,StockBorrowingCosts,InitialMarginRequirement,"
              "ShareCollateralRatio,DividendTax FROM %s WHERE Name=?",
              {T(dtBroker)}),
      AName);
  if (t->Eof()) {
    ABroker = TFBroker::Defaults();
    return false;
  }
  ABroker.Name = t->FieldAsString(0);
  ABroker.Active = t->FieldAsInteger(1) != 0;
  // Costs are stored as doubles and narrowed to float in memory.
  ABroker.TransactionCosts = static_cast<float>(t->FieldAsDouble(2));
  ABroker.StockBorrowingCosts = static_cast<float>(t->FieldAsDouble(3));
  ABroker.InitialMarginRequirement = static_cast<int>(t->FieldAsInteger(4));
  ABroker.ShareCollateralRatio = static_cast<int>(t->FieldAsInteger(5));
  ABroker.DividendTax = static_cast<int>(t->FieldAsInteger(6));
  return true;
}

void TPMDatabase::BrokerSave(TFBroker& ABroker, bool ASetAsActive) {
  // The caller's struct gets the Active flag that is written.
  ABroker.Active = ASetAsActive;
  // The new row, the deactivation and the write succeed or fail together:
  // a failure leaves neither a nameless row nor a table without an active profile.
  TTransaction tr(*this);
  // With AMake, GetKey inserts a row holding only the name if it is missing. Passing its rowid
  // makes INSERT OR REPLACE overwrite that row instead of adding a second one.
  const int rowid = GetKey(dtBroker, ABroker.Name, true);
  // Clearing every flag first leaves the saved row as the only active one.
  if (ASetAsActive) ExecSQL(SqlText("UPDATE %s SET Active=0;", {T(dtBroker)}));
  ExecSQL(SqlText("INSERT OR REPLACE INTO [%s] (rowid,Name,Active,TransactionCosts,"
                  "StockBorrowingCosts,InitialMarginRequirement,ShareCollateralRatio,DividendTax) "
                  "VALUES (?,?,?,?,?,?,?,?);",
                  {T(dtBroker)}),
          rowid, ABroker.Name, ABroker.Active, CostValue(ABroker.TransactionCosts),
          CostValue(ABroker.StockBorrowingCosts), ABroker.InitialMarginRequirement,
          ABroker.ShareCollateralRatio, ABroker.DividendTax);
  tr.Commit();
  // The in-memory selection changes only after the commit, and only for an active save.
  if (ASetAsActive) FBroker = ABroker;
}

void TPMDatabase::BrokerDelete(const std::string& AName) {
  // The in-memory FBroker is not changed, even when it holds the deleted profile.
  ExecSQL(SqlText("DELETE FROM [%s] WHERE Name=?;", {T(dtBroker)}), AName);
}

// On failure, BrokerLoad puts the defaults into FBroker.
bool TPMDatabase::BrokerSelect(const std::string& AName) { return BrokerLoad(FBroker, AName); }

bool TPMDatabase::BrokerSelect() {
  // A profile already active in memory returns true with no query.
  if (FBroker.Active) return true;
  // An older file without the table keeps the defaults in memory.
  if (!TableExists(T(dtBroker))) {
    FBroker = TFBroker::Defaults();
    return false;
  }
  if (TableSize(dtBroker) == 0) {
    TFBroker defaults = TFBroker::Defaults();
    // Only a file of the current version gets the default profile written: a
    // file between an interrupted upgrade and its resumption must end with
    // the brokers the upgrade writes, and a newer file is never changed.
    if (GetUserVersion() == RequiredDatabaseVersion)
      BrokerSave(defaults, true);
    else
      FBroker = defaults;
    return false;
  }
  std::string name =
      GetTableString(SqlText("SELECT Name FROM [%s] WHERE Active=?;", {T(dtBroker)}), 1);
  if (name.empty())
    name = GetTableString(SqlText("SELECT Name FROM [%s] ORDER BY rowid DESC;", {T(dtBroker)}));
  return BrokerSelect(name);
}

// ---------------------------------------------------------------- game plans

bool TPMDatabase::GameplanSave(TGameplanRow& AData, bool AChanged) {
  // The date is set to now on every save, changed or not.
  AData.Datum = NowLocal();
  int id = GetKey(dtGameplans, AData.Name, false);
  // A full write happens for a new name or a changed plan. An unchanged, existing plan only gets
  // its date updated.
  if (id <= 0 || AChanged) {
    // For a new name this inserts the row that the UPDATE then fills.
    id = GetKey(dtGameplans, AData.Name, true);
    TTransaction tr(*this);
    ExecSQL(SqlText("UPDATE %s SET Name=?,Date=?,Watchlist=?,Rules=?,Risks=?,WorstRun=?,Backtest=? "
                    "WHERE idGameplan=?;",
                    {T(dtGameplans)}),
            AData.Name, AData.Datum, Blob(AData.Watchlist), Blob(AData.Rules), Blob(AData.Risks),
            Blob(AData.WorstRun), Blob(AData.Backtest), id);
    tr.Commit();
  } else {
    ExecSQL(SqlText("UPDATE %s SET Date=? WHERE idGameplan=?;", {T(dtGameplans)}), AData.Datum, id);
  }
  // The key is written back so the caller holds the stored id.
  AData.idGameplan = id;
  return true;
}

bool TPMDatabase::GameplanLoad(TGameplanRow& AData, int AId, std::string& AWarning) {
  AWarning.clear();
  if (AId <= 0) return false;
  TTradeDate start, end;
  // HistoryEnd is set from the general watchlist's history before the row is read, so it is set
  // even when the id has no row.
  QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
  AData.HistoryEnd = end;
  auto t = GetUniTable(
      SqlText(
          "SELECT Name,Date,Watchlist,Rules,Risks,WorstRun,Backtest FROM %s WHERE idGameplan=?;",
          {T(dtGameplans)}),
      AId);
  // A missing row still returns true, leaving the rest of AData unchanged.
  if (t->Eof()) return true;
  AData.idGameplan = AId;
  AData.Name = t->FieldAsString(0);
  AData.Datum = t->FieldAsDouble(1);
  ReadPart(*t, 2, AData.Watchlist);
  ReadPart(*t, 3, AData.Rules);
  ReadPart(*t, 4, AData.Risks);
  ReadPart(*t, 5, AData.WorstRun);
  ReadPart(*t, 6, AData.Backtest);
  // Only Rules and Risks produce warnings. Invalid Watchlist, WorstRun or Backtest parts pass
  // silently.
  if (!AData.Rules.Valid) AWarning += "  Rules defaults loaded\n";
  if (!AData.Risks.Valid) AWarning += "  Risks defaults loaded\n";
  // For example, with both invalid the text becomes "Warning:\n  Rules defaults loaded\n  Risks
  // defaults loaded\n".
  if (!AWarning.empty()) AWarning = "Warning:\n" + AWarning;
  return true;
}

void TPMDatabase::GameplanDelete(const std::string& AName) {
  ExecSQL(SqlText("DELETE FROM [%s] WHERE Name=?;", {T(dtGameplans)}), AName);
}

// Never creates a row: an unknown name gives 0, as GetKey does for no match.
int TPMDatabase::GameplanID(const std::string& AName) { return GetKey(dtGameplans, AName, false); }

}  // namespace orv
