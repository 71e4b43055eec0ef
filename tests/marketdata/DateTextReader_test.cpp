/*
 * Checks TDateTextReader::Read against TTradeDate::YahooToDate as the reference. The inputs are
 * every year, month and day from 1960 to 2142, including months 0 and 13 and days 0 and 32, in
 * both the dashed and the compact form, followed by odd and random texts. One reader is reused
 * throughout, so any state carried from an earlier read would show up as a disagreement.
 */
#include "marketdata/DateTextReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/DateTime.h"

namespace orv {
namespace {

// The reader must answer exactly what YahooToDate answers, whatever came before.
void ExpectSame(TDateTextReader& AReader, const std::string& AText) {
  // Both targets start from the same date, so the reader must also match what YahooToDate leaves
  // in the target when the text is rejected.
  TTradeDate expected(7), actual(7);
  const bool ok = TTradeDate::YahooToDate(expected, AText);
  EXPECT_EQ(AReader.Read(AText, actual), ok) << AText;
  EXPECT_EQ(actual, expected) << AText;
}

TEST(DateTextReader, AgreesWithYahooToDateOnEveryDayInBothForms) {
  TDateTextReader reader;
  char iso[16], compact[16];
  for (int y = 1960; y <= 2142; ++y)
    for (int m = 0; m <= 13; ++m)
      for (int d = 0; d <= 32; ++d) {
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
        std::snprintf(compact, sizeof compact, "%04d%02d%02d", y, m, d);
        ExpectSame(reader, iso);
        ExpectSame(reader, compact);
      }
}

TEST(DateTextReader, AgreesOnOddTexts) {
  const char* texts[] = {"1961-12-17", "1961-12-18", "1961-12-19", " 2021-03-01", "2021/03/01",
                         "2021-3-01",  "20210301 ",  "2021-03-1",  "x021-03-01",  "2021-0x-01",
                         "",           "2021",       "202103010",  "2141-06-05",  "2141-06-06",
                         "2141-06-07", "0000-01-01", "9999-12-31", "2021-02-29",  "2020-02-29"};
  TDateTextReader reader;
  for (const char* text : texts) ExpectSame(reader, text);
  // Random texts over the characters of dates, in a fixed sequence.
  std::mt19937 random(7);
  const char alphabet[] = "0123456789-/ 12";
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
    ExpectSame(reader, text);
  }
}

}  // namespace
}  // namespace orv
