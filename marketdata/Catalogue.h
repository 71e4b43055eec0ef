// The vendor's catalogue files: the date file guarding both editions
// (TDBDates), sectors, industries and security types (TSectorAndIndustry) and
// the company catalogue (TCompanies). Files come from the configured vendor
// folder; a "file://" folder is read from the local disk.
#pragma once

#include <string>

#include "core/Provider.h"
#include "store/Companies.h"

namespace orv {

class TPMDatabase;

enum TEEFileTypes { eeSectors, eeCompanies, eeDates };

// The text of a file in the vendor folder (AFolder, a local folder, instead of
// the configured one when not empty); empty when it cannot be had.
std::string VendorDownload(const std::string& AFileName, const std::string& AFolder = {});

class TDBDates {
 public:
  // True when the date file holds a numeric stamp for AKind; ANewdate is the
  // server's stamp when it is newer than the stored one, else 0.
  static bool Verify(TPMDatabase& ADb, int& ANewdate, TEEFileTypes AKind,
                     const std::string& AFolder = {});
  static void Update(TPMDatabase& ADb, TEEFileTypes AKind, int ANewdate);
  static std::string URL(const std::string& AFolder = {});
};

// Each Update answers whether it took over (or, forced, re-read) a file;
// Reason() says why not.
class TSectorAndIndustry {
 public:
  explicit TSectorAndIndustry(TPMDatabase& ADb) : FDb(ADb) {}
  // Reads the files from a local folder instead of the configured vendor folder.
  void SetFolder(const std::string& AFolder) { FFolder = AFolder; }
  bool Update(bool AForce);
  bool UpdateAvailable();
  const std::string& Reason() const { return FReason; }
  // The last Update found no newer edition and was not forced.
  bool UpToDate() const { return FUpToDate; }

 private:
  TPMDatabase& FDb;
  std::string FReason;
  std::string FFolder;
  bool FUpToDate = false;
};

class TCompanies {
 public:
  explicit TCompanies(TPMDatabase& ADb) : FDb(ADb) {}
  // Reads the files from a local folder instead of the configured vendor folder.
  void SetFolder(const std::string& AFolder) { FFolder = AFolder; }
  bool Update(bool AForce);
  bool UpdateAvailable();
  static std::string TestURL();
  const std::string& Reason() const { return FReason; }
  bool UpToDate() const { return FUpToDate; }

  // The usable lines of a deciphered companies file, in the provider's
  // spelling; lines with hostile symbols, unusable ids or non-numbers are skipped.
  static void ParseCompanies(const std::string& AText, TProvider AProvider, TCompanyList& AList);
  // Below this many companies a file counts as incomplete.
  static constexpr int MinCompanies = 1001;
  // A smaller catalogue that is whole on purpose (a stand-in for a few stocks).
  void SetMinCompanies(int AMinimum) { FMinCompanies = AMinimum; }

 private:
  TPMDatabase& FDb;
  std::string FReason;
  std::string FFolder;
  bool FUpToDate = false;
  int FMinCompanies = MinCompanies;
};

}  // namespace orv
