/*
 * Resolves each remote address from a fixed table. Get finds the entry by its id and prefers a
 * non-empty environment variable over the built-in default. The named helpers then normalise the
 * trailing slash of that value before appending a fixed path or file name. Nothing is cached, so
 * every call reads the environment again, and UrlEncode percent-encodes the account values placed
 * in the end-date query.
 */
#include "core/Addresses.h"

#include <cstdlib>
#include <stdexcept>

namespace orv {

namespace {

// The CSI account pair is a credential of the user's CSI subscription, so it
// is not built in; without it the service answers nothing usable and the end
// date stays unknown.
const std::vector<TRemoteAddressInfo> kAddresses = {
    {TRemoteAddress::raYahooDownload, "ORVANDEL_URL_YAHOO", "https://query1.finance.yahoo.com",
     "Yahoo Finance historical price download (host)"},
    {TRemoteAddress::raYahooQuote, "ORVANDEL_URL_YAHOO_QUOTE", "https://finance.yahoo.com",
     "Yahoo Finance quote pages (host)"},
    {TRemoteAddress::raEncyclopedia, "ORVANDEL_URL_WIKIPEDIA", "https://en.wikipedia.org",
     "Encyclopedia with the S&P 500 and DJIA constituent lists (host)"},
    {TRemoteAddress::raVendorData, "ORVANDEL_URL_VENDOR_DATA",
     "https://www.pemberholt.com/orvandel/data/",
     "Vendor's folder with DBDates.dat, DBSISE.dat, DBCompanies.dat"},
    {TRemoteAddress::raVendorHome, "ORVANDEL_URL_VENDOR_HOME", "https://www.pemberholt.com/",
     "Vendor's home page"},
    {TRemoteAddress::raVendorManual, "ORVANDEL_URL_VENDOR_MANUAL",
     "https://www.pemberholt.com/orvandel/manual/", "Orvandel manual"},
    {TRemoteAddress::raVendorDownloadPage, "ORVANDEL_URL_VENDOR_DOWNLOAD",
     "https://www.pemberholt.com/orvandel/download/", "Download page read by the version check"},
    {TRemoteAddress::raCSIService, "ORVANDEL_URL_CSI", "https://www.csidata.com",
     "CSI end-date service (host)"},
    {TRemoteAddress::raCSIUser, "ORVANDEL_CSI_USER", "", "CSI account: user value"},
    {TRemoteAddress::raCSINum, "ORVANDEL_CSI_NUM", "", "CSI account: num value"},
};

// Strips every trailing slash, not just one: "host//" becomes "host", so appending a path that
// starts with "/" never yields a doubled slash.
std::string WithoutTrailingSlash(std::string AText) {
  while (!AText.empty() && AText.back() == '/') AText.pop_back();
  return AText;
}

// Adds a slash only when there is none, so a folder given with or without it gets exactly one
// separator; an empty value becomes "/".
std::string WithTrailingSlash(std::string AText) {
  if (AText.empty() || AText.back() != '/') AText.push_back('/');
  return AText;
}

}  // namespace

const std::vector<TRemoteAddressInfo>& TAddresses::All() { return kAddresses; }

// Linear search over the table; an id that is not in it throws std::logic_error rather than
// answering some default entry.
const TRemoteAddressInfo& TAddresses::Info(TRemoteAddress AId) {
  for (const auto& info : kAddresses)
    if (info.Id == AId) return info;
  throw std::logic_error("unknown remote address");
}

std::string TAddresses::Get(TRemoteAddress AId) {
  const auto& info = Info(AId);
  const char* value = std::getenv(info.EnvVar);
  // A variable that is set but empty counts as unset, so clearing it brings back the default
  // instead of yielding an empty address.
  if (value && *value) return value;
  return info.Default;
}

std::string TAddresses::YahooDownloadHost() {
  return WithoutTrailingSlash(Get(TRemoteAddress::raYahooDownload));
}

std::string TAddresses::YahooQuotePage() {
  return WithoutTrailingSlash(Get(TRemoteAddress::raYahooQuote)) + "/quote/";
}

std::string TAddresses::SP500Article() {
  return WithoutTrailingSlash(Get(TRemoteAddress::raEncyclopedia)) +
         "/wiki/List_of_S%26P_500_companies";
}

std::string TAddresses::DJIAArticle() {
  return WithoutTrailingSlash(Get(TRemoteAddress::raEncyclopedia)) +
         "/wiki/Dow_Jones_Industrial_Average";
}

std::string TAddresses::VendorFile(const std::string& AFileName) {
  return WithTrailingSlash(Get(TRemoteAddress::raVendorData)) + AFileName;
}

std::string TAddresses::VendorHomePage() { return Get(TRemoteAddress::raVendorHome); }

std::string TAddresses::VendorManual() { return Get(TRemoteAddress::raVendorManual); }

std::string TAddresses::VendorDownloadPage() { return Get(TRemoteAddress::raVendorDownloadPage); }

// The account values default to empty, so without the variables the query carries "user=&num=";
// each value is percent-encoded so that a character such as "&" cannot split the query.
std::string TAddresses::CSIEndDate() {
  return WithoutTrailingSlash(Get(TRemoteAddress::raCSIService)) +
         "/MostRecentStockDaily.aspx?user=" + UrlEncode(Get(TRemoteAddress::raCSIUser)) +
         "&num=" + UrlEncode(Get(TRemoteAddress::raCSINum));
}

// A fixed literal outside the table, so no environment variable overrides it.
const char* TAddresses::YahooFormerDownload() {
  return "https://ichart.finance.yahoo.com/table.csv";
}

std::string UrlEncode(const std::string& AText) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(AText.size());
  // Works byte by byte: a multi-byte UTF-8 character turns into one %XX triple per byte.
  for (unsigned char c : AText) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High nibble, then low nibble, in upper-case hex: a space (0x20) becomes "%20" and "&"
      // becomes "%26".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace orv
