// Every remote address the program uses, in one place: each has a built-in
// default and an environment variable that replaces it (tests point them at
// loopback servers; users behind a mirror point them at the mirror).
#pragma once

#include <string>
#include <vector>

namespace orv {

enum class TRemoteAddress {
  raYahooDownload,       // host of the historical CSV download
  raYahooQuote,          // host of the quote pages
  raEncyclopedia,        // host of the constituent-list articles
  raVendorData,          // folder holding the vendor's catalogue files
  raVendorHome,          // vendor's home page
  raVendorManual,        // the program's manual
  raVendorDownloadPage,  // page the version check reads
  raCSIService,          // host of CSI's end-date service
  raCSIUser,             // account pair sent to the end-date service
  raCSINum,
};

struct TRemoteAddressInfo {
  TRemoteAddress Id;
  const char* EnvVar;
  const char* Default;
  const char* Meaning;
};

class TAddresses {
 public:
  // The table of all addresses, in enumeration order.
  static const std::vector<TRemoteAddressInfo>& All();
  static const TRemoteAddressInfo& Info(TRemoteAddress AId);

  // The value in use: the environment variable when set and not empty, else
  // the default. Read on every call so a changed environment takes effect.
  static std::string Get(TRemoteAddress AId);

  // Scheme and authority only, no trailing "/"; the caller appends
  // "/v7/finance/download/...".
  static std::string YahooDownloadHost();
  // The quote page, ending in "/quote/".
  static std::string YahooQuotePage();
  static std::string SP500Article();
  static std::string DJIAArticle();
  // AFileName inside the vendor's data folder ("DBDates.dat", ...).
  static std::string VendorFile(const std::string& AFileName);
  static std::string VendorHomePage();
  static std::string VendorManual();
  static std::string VendorDownloadPage();
  // The end-date service with its user and num query values (percent-encoded).
  static std::string CSIEndDate();

  // The provider's former download service: kept in the settings row only,
  // never fetched.
  static const char* YahooFormerDownload();
};

// Percent-encodes everything but unreserved characters (RFC 3986), for
// values placed into a query.
std::string UrlEncode(const std::string& AText);

}  // namespace orv
