#include "marketdata/NetFile.h"

#include <gtest/gtest.h>

#include "marketdata/HttpTestServers.h"

namespace {

using orvtest::Servers;

TEST(NetFile, DownloadAnswersTheBodyOrNothing) {
  struct {
    std::string Url;
    const char* Expected;
  } cases[] = {
      {Servers().Http.Url("/ok"), "hello"},
      {Servers().Http.Url("/redirect"), "hello"},
      {Servers().Http.Url("/404"), ""},  // an error page is no file
      {Servers().Raw.Url("/cut"), ""},
      {Servers().Refused.Url("/"), ""},
      {Servers().Https.Url("/ok"), ""},  // not trusted by the system's store
      {"not an address", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orv::TNetFile::Download(c.Url), c.Expected) << c.Url;
}

}  // namespace
