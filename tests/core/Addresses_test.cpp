/*
 * Checks the table of remote addresses and the helpers that build full URLs from it.
 * TAddresses::All gives one entry per address, each with an environment variable, an id and a
 * default. Get returns the variable's value, or the default when the variable is unset. The
 * composing helpers join a base taken through Get with a fixed path or query. TScopedEnv sets or
 * unsets one variable for a scope, so each check sees only the environment it builds itself.
 */
#include "core/Addresses.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ScopedEnv.h"

namespace {

using orv::TAddresses;
using orv::TRemoteAddress;

using orvtest::TScopedEnv;

TEST(Addresses, EveryAddressHasItsOwnVariableAndDefaultsAreUsedWithoutIt) {
  std::set<std::string> names;
  for (const auto& info : TAddresses::All()) {
    // insert(...).second is false for a name already seen, so two entries sharing one variable
    // fail here.
    EXPECT_TRUE(names.insert(info.EnvVar).second) << info.EnvVar;
    // rfind with start position 0 can only match at the beginning, so this asserts the prefix of
    // every variable name.
    EXPECT_EQ(std::string(info.EnvVar).rfind("ORVANDEL_", 0), 0u) << info.EnvVar;
    TScopedEnv unset(info.EnvVar, std::nullopt);
    EXPECT_EQ(TAddresses::Get(info.Id), info.Default);
    // An empty variable counts as unset rather than blanking the address.
    TScopedEnv empty(info.EnvVar, "");
    EXPECT_EQ(TAddresses::Get(info.Id), info.Default);
  }
  // The account-number entry must be the last row of All, and Info must return a reference into
  // that same table, since the addresses are compared.
  EXPECT_EQ(&TAddresses::Info(TRemoteAddress::raCSINum), &TAddresses::All().back());
}

TEST(Addresses, DefaultsOfTheComposedAddresses) {
  // Every address variable stays unset for the whole test; the guards live in the vector until it
  // is destroyed at the end.
  std::vector<std::unique_ptr<TScopedEnv>> unset;
  for (const auto& info : TAddresses::All())
    unset.push_back(std::make_unique<TScopedEnv>(info.EnvVar, std::nullopt));
  // With nothing set, each composed value falls back to its default; the CSI query keeps its user
  // and num parameters with empty values.
  EXPECT_EQ(TAddresses::YahooDownloadHost(), "https://query1.finance.yahoo.com");
  EXPECT_EQ(TAddresses::YahooQuotePage(), "https://finance.yahoo.com/quote/");
  EXPECT_EQ(TAddresses::SP500Article(),
            "https://en.wikipedia.org/wiki/List_of_S%26P_500_companies");
  EXPECT_EQ(TAddresses::DJIAArticle(),
            "https://en.wikipedia.org/wiki/Dow_Jones_Industrial_Average");
  EXPECT_EQ(TAddresses::VendorFile("DBDates.dat"),
            "https://www.pemberholt.com/orvandel/data/DBDates.dat");
  EXPECT_EQ(TAddresses::CSIEndDate(),
            "https://www.csidata.com/MostRecentStockDaily.aspx?user=&num=");
}

// Overrides given with or without a trailing slash compose the same address.
struct TOverrideCase {
  const char* Var;
  const char* Value;
  std::string (*Compose)();
  const char* Expected;
};

std::string VendorDates() { return TAddresses::VendorFile("DBDates.dat"); }

// Each row sets one variable. The paired rows show that a trailing slash on the base, even a
// doubled one, is dropped before the path is appended. The vendor page rows return the value as
// given.
const TOverrideCase kOverrideCases[] = {
    {"ORVANDEL_URL_YAHOO", "http://127.0.0.1:8080", &TAddresses::YahooDownloadHost,
     "http://127.0.0.1:8080"},
    {"ORVANDEL_URL_YAHOO", "http://127.0.0.1:8080/", &TAddresses::YahooDownloadHost,
     "http://127.0.0.1:8080"},
    {"ORVANDEL_URL_YAHOO_QUOTE", "http://mirror.local/", &TAddresses::YahooQuotePage,
     "http://mirror.local/quote/"},
    {"ORVANDEL_URL_WIKIPEDIA", "http://127.0.0.1:1", &TAddresses::SP500Article,
     "http://127.0.0.1:1/wiki/List_of_S%26P_500_companies"},
    {"ORVANDEL_URL_WIKIPEDIA", "http://127.0.0.1:1//", &TAddresses::DJIAArticle,
     "http://127.0.0.1:1/wiki/Dow_Jones_Industrial_Average"},
    {"ORVANDEL_URL_VENDOR_DATA", "http://127.0.0.1:2/files", &VendorDates,
     "http://127.0.0.1:2/files/DBDates.dat"},
    {"ORVANDEL_URL_VENDOR_DATA", "http://127.0.0.1:2/files/", &VendorDates,
     "http://127.0.0.1:2/files/DBDates.dat"},
    {"ORVANDEL_URL_VENDOR_HOME", "http://h/", &TAddresses::VendorHomePage, "http://h/"},
    {"ORVANDEL_URL_VENDOR_MANUAL", "http://h/m.pdf", &TAddresses::VendorManual, "http://h/m.pdf"},
    {"ORVANDEL_URL_VENDOR_DOWNLOAD", "http://h/d", &TAddresses::VendorDownloadPage, "http://h/d"},
    {"ORVANDEL_URL_CSI", "http://127.0.0.1:3/", &TAddresses::CSIEndDate,
     "http://127.0.0.1:3/MostRecentStockDaily.aspx?user=&num="},
};

TEST(Addresses, EnvironmentOverridesTheDefault) {
  for (const auto& c : kOverrideCases) {
    // The guard restores the variable at the end of each iteration, so one row's value never
    // reaches the next.
    TScopedEnv env(c.Var, c.Value);
    EXPECT_EQ(c.Compose(), c.Expected) << c.Var << "=" << c.Value;
  }
}

TEST(Addresses, CSIAccountValuesAreEncodedIntoTheQuery) {
  TScopedEnv host("ORVANDEL_URL_CSI", "http://127.0.0.1:3");
  // '&' and '=' would split the query and a space would break it, so each is percent-encoded: '12
  // 34' becomes '12%2034'.
  TScopedEnv user("ORVANDEL_CSI_USER", "me&you=1");
  TScopedEnv num("ORVANDEL_CSI_NUM", "12 34");
  EXPECT_EQ(TAddresses::CSIEndDate(),
            "http://127.0.0.1:3/MostRecentStockDaily.aspx?user=me%26you%3D1&num=12%2034");
}

TEST(Addresses, UrlEncodeKeepsOnlyUnreservedCharacters) {
  // Letters, digits and - . _ ~ pass unchanged. Every other byte becomes % followed by two
  // upper-case hex digits, and a multi-byte input is encoded byte by byte.
  EXPECT_EQ(orv::UrlEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(orv::UrlEncode("^GSPC"), "%5EGSPC");
  EXPECT_EQ(orv::UrlEncode("a/b?c#d"), "a%2Fb%3Fc%23d");
  EXPECT_EQ(orv::UrlEncode("\xC3\xA9"), "%C3%A9");
  EXPECT_EQ(orv::UrlEncode(""), "");
}

}  // namespace
