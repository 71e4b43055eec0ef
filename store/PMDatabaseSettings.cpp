// The system settings row and the window/user-interface settings row.
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

void TPMDatabase::ReloadSettings() { SettingsLoad(fSettings); }

bool TPMDatabase::SettingsLoad(TFSettings& ASettings) {
  const std::string& settings = T(dtSettings);
  // An empty table yields the defaults and false. The defaults are written back only when the
  // table exists, so the table is never created here.
  if (TableSize(dtSettings) == 0) {
    ASettings = SettingsDefault();
    // An older file without the table keeps the defaults in memory only.
    if (TableExists(settings)) SettingsSave(ASettings);
    return false;
  }
  // Columns added since older versions read as their defaults until the
  // tables are repaired (RepairTables): reading never changes the layout.
  const bool hasMar = ColumnExists(settings, "QuotesMAR");
  const bool hasSize = ColumnExists(settings, "QuotesTableSize");
  // A missing column is replaced by the literal 0, so every later column keeps its index and reads
  // as 0.
  auto t = GetUniTable(SqlText(
      "SELECT RiskFreeRate,VolatilitySmoothing,ADTLdays,MaximumVoid,HistoricalThreads,URL_Yahoo,"
      "URL_SP500,ReferenceSymbol,ReferenceSymbolName,%s,%s FROM %s;",
      {hasMar ? "QuotesMAR" : "0", hasSize ? "QuotesTableSize" : "0", settings}));
  TFSettings s = SettingsDefault();
  // Only the first row is read.
  s.RiskFreeRate = static_cast<float>(t->FieldAsDouble(0));
  s.VolatilitySmoothing = static_cast<int>(t->FieldAsInteger(1));
  s.ADTLdays = static_cast<int>(t->FieldAsInteger(2));
  s.MaximumVoid = static_cast<int>(t->FieldAsInteger(3));
  s.HistoricalThreads = static_cast<int>(t->FieldAsInteger(4));
  s.URL_Yahoo = t->FieldAsString(5);
  s.URL_SP500 = t->FieldAsString(6);
  s.ReferenceSymbol = t->FieldAsString(7);
  s.ReferenceSymbolName = t->FieldAsString(8);
  // Any non-zero stored value reads as true.
  s.QuotesMAR = t->FieldAsInteger(9) != 0;
  s.QuotesTableSize = t->FieldAsInteger(10);
  // Never read from the row: the history always starts at the origin.
  s.HistoryStart = TTradeDate();
  // The version comes from KovoVersion(), not from the row.
  s.Version = KovoVersion();
  ASettings = s;
  return true;
}

// Deleting and then inserting in one transaction keeps the table at a single row. HistoryStart is
// always stored as the origin.
void TPMDatabase::SettingsSave(const TFSettings& ASetting) {
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtSettings)}));
  ExecSQL(
      SqlText("INSERT INTO [%s] (HistoryStart,RiskFreeRate,VolatilitySmoothing,ADTLdays,"
              "MaximumVoid,HistoricalThreads,URL_Yahoo,URL_SP500,ReferenceSymbol,"
              "ReferenceSymbolName,QuotesMAR,QuotesTableSize) VALUES (?,?,?,?,?,?,?,?,?,?,?,?);",
              {T(dtSettings)}),
      TTradeDate::OriginDateTime, ASetting.RiskFreeRate, ASetting.VolatilitySmoothing,
      ASetting.ADTLdays, ASetting.MaximumVoid, ASetting.HistoricalThreads, ASetting.URL_Yahoo,
      ASetting.URL_SP500, ASetting.ReferenceSymbol, ASetting.ReferenceSymbolName,
      ASetting.QuotesMAR, ASetting.QuotesTableSize);
  tr.Commit();
  // Reloading makes fSettings match the stored row, so HistoryStart and Version follow
  // SettingsLoad's rules.
  SettingsLoad(fSettings);
}

void TPMDatabase::SettingsUILoad() {
  // With no row, the window settings fall back to a default-constructed record.
  if (TableSize(dtSettingsUI) == 0) {
    fSettingsUI = TFSettingsUI();
    return;
  }
  auto t = GetUniTable(SqlText(
      "SELECT PerformanceCurves,RandomPicks,SelectSymbol,Symbol,Calculation,MainState,MainTop,"
      "MainLeft,ChartsState,ChartsTop,ChartsLeft,GUIOptions FROM %s;",
      {T(dtSettingsUI)}));
  TFSettingsUI s;
  s.PerformanceCurves = static_cast<int>(t->FieldAsInteger(0));
  s.RandomPicks = static_cast<int>(t->FieldAsInteger(1));
  s.SelectSymbol = t->FieldAsInteger(2) != 0;
  s.Symbol = t->FieldAsString(3);
  s.Calculation_Mode = static_cast<TWalletCalculationMode>(t->FieldAsInteger(4));
  s.MainState = static_cast<int>(t->FieldAsInteger(5));
  s.MainTop = static_cast<int>(t->FieldAsInteger(6));
  s.MainLeft = static_cast<int>(t->FieldAsInteger(7));
  s.ChartsState = static_cast<int>(t->FieldAsInteger(8));
  s.ChartsTop = static_cast<int>(t->FieldAsInteger(9));
  s.ChartsLeft = static_cast<int>(t->FieldAsInteger(10));
  // GUIOptions is stored as one integer, which SettingsUISave writes with AsInteger.
  s.GUIOptions = TGUIOptions::FromInteger(t->FieldAsInteger(11));
  fSettingsUI = s;
}

// Writes the cached fSettingsUI as the table's only row, storing the calculation mode as its
// integer value.
void TPMDatabase::SettingsUISave() {
  const TFSettingsUI& s = fSettingsUI;
  TTransaction tr(*this);
  ExecSQL(SqlText("DELETE FROM %s;", {T(dtSettingsUI)}));
  ExecSQL(
      SqlText("INSERT INTO [%s] (PerformanceCurves,RandomPicks,SelectSymbol,Symbol,Calculation, "
              "MainState,MainTop,MainLeft,ChartsState,ChartsTop,ChartsLeft,GUIOptions) VALUES "
              "(?,?,?,?,?,?,?,?,?,?,?,?);",
              {T(dtSettingsUI)}),
      s.PerformanceCurves, s.RandomPicks, s.SelectSymbol, s.Symbol,
      static_cast<int>(s.Calculation_Mode), s.MainState, s.MainTop, s.MainLeft, s.ChartsState,
      s.ChartsTop, s.ChartsLeft, s.GUIOptions.AsInteger());
  tr.Commit();
}

}  // namespace orv
