// The tables of the "Price files" provider: its folder and the stamps of the
// files the stored data was read from. Created on first use, so databases
// of the other providers keep their layout.
#include <string>
#include <vector>

#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

std::string TPMDatabase::PriceFolder() {
  if (!TableExists(PriceFolderTable)) return {};
  return GetTableString(SqlText("SELECT Path FROM %s LIMIT 1;", {PriceFolderTable}));
}

void TPMDatabase::PriceFolderSave(const std::string& AFolder) {
  const bool moved = PriceFolder() != AFolder;
  TTransaction tr(*this);
  ExecSQL(
      SqlText("CREATE TABLE IF NOT EXISTS %s (Path TEXT NOT NULL, Signature TEXT NOT NULL "
              "DEFAULT '');",
              {PriceFolderTable}));
  // Files of another folder are not the ones the stored data came from.
  if (moved) {
    ClearTable(PriceFilesTable);
    ExecSQL(SqlText("DELETE FROM %s;", {PriceFolderTable}));
    ExecSQL(SqlText("INSERT INTO %s (Path) VALUES (?);", {PriceFolderTable}), AFolder);
  }
  tr.Commit();
}

std::string TPMDatabase::PriceFolderSignature() {
  if (!TableExists(PriceFolderTable)) return {};
  return GetTableString(SqlText("SELECT Signature FROM %s LIMIT 1;", {PriceFolderTable}));
}

void TPMDatabase::PriceFolderSignatureSave(const std::string& ASignature) {
  if (!TableExists(PriceFolderTable)) return;
  ExecSQL(SqlText("UPDATE %s SET Signature=?;", {PriceFolderTable}), ASignature);
}

std::vector<TPriceFileStamp> TPMDatabase::PriceFileStampsLoad() {
  std::vector<TPriceFileStamp> stamps;
  if (!TableExists(PriceFilesTable)) return stamps;
  auto t =
      GetUniTable(SqlText("SELECT Symbol,Size,MTime FROM %s ORDER BY Symbol;", {PriceFilesTable}));
  for (; !t->Eof(); t->Next())
    stamps.push_back({t->FieldAsString(0), t->FieldAsInteger(1), t->FieldAsInteger(2)});
  return stamps;
}

void TPMDatabase::PriceFileStampsSave(const std::vector<TPriceFileStamp>& AStamps,
                                      const std::string& ASignature) {
  TTransaction tr(*this);
  // New stamps are a new state of the data: only the signature given with
  // them stands for it.
  PriceFolderSignatureSave(ASignature);
  ExecSQL(SqlText(
      "CREATE TABLE IF NOT EXISTS %s (Symbol TEXT PRIMARY KEY NOT NULL, Size INTEGER NOT NULL, "
      "MTime INTEGER NOT NULL);",
      {PriceFilesTable}));
  ExecSQL(SqlText("DELETE FROM %s;", {PriceFilesTable}));
  WriteRows(
      SqlText("INSERT OR REPLACE INTO %s (Symbol,Size,MTime) VALUES (?,?,?);", {PriceFilesTable}),
      AStamps, [](TSQLite3Statement& ASt, const TPriceFileStamp& AStamp) {
        ASt.BindAll(AStamp.Symbol, AStamp.Size, AStamp.MTime);
      });
  tr.Commit();
}

}  // namespace orv
