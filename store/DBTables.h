// The fixed list of the database's tables: name, creation statement and key
// column, indexed by the enumerator's ordinal (the order is part of the format).
#pragma once

#include <string>

namespace orv {

enum class TDBTables : int {
  dtBroker,
  dtCompanies,
  dtCompanyHistory,
  dtDBdates,
  dtDJIA_Constituents,
  dtGameplans,
  dtIndustries,
  dtOutliers,
  dtProvider,
  dtQuotes,
  dtRestore,
  dtSP500,
  dtSP500_Constituents,
  dtSectors,
  dtSecurities,
  dtSettings,
  dtSettingsUI,
  dtStockExchange,
  dtSymbolsPerWeek,
  dtUpdateErrors,
  dtUpdateStatistics,
  dtVolatility,
  dtWatchLists,
  dtWatchlistDetails,
  dtYahooUpdate,
  dtZAccount,
  dtZLog,
  dtZLookup,
  dtZStocklist,
  dtZSymbol_Prices,
  dtZSymbol_PricesNorm,
};

inline constexpr int DBTablesCount = 31;
inline constexpr TDBTables DBTablesFirst = TDBTables::dtBroker;
inline constexpr TDBTables DBTablesLast = TDBTables::dtZSymbol_PricesNorm;

// The table's name, e.g. "Broker".
const std::string& TableName(TDBTables ATable);
// The table's creation statement, exactly as stored in the file.
const std::string& GetTableSQL(TDBTables ATable);
// The column the key lookup selects for the table.
const std::string& TableKey(TDBTables ATable);
// True for every table whose name does not begin with Z, and for ZLog.
bool Required(TDBTables ATable);

inline TDBTables DBTableAt(int AOrdinal) { return static_cast<TDBTables>(AOrdinal); }

}  // namespace orv
