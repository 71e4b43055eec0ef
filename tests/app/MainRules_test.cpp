#include "app/MainRules.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

using namespace orv;

namespace {

qint64 Day(int AYear, int AMonth, int ADay) {
  return QDateTime(QDate(AYear, AMonth, ADay), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

}  // namespace

TEST(MainRules, WindowPositionOpensOnAVisibleScreen) {
  const QList<QRect> one{QRect(0, 0, 1920, 1080)};
  // A second screen to the right, a little lower.
  const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 100, 1280, 1024)};
  const QSize window(1560, 800);
  struct {
    int Top, Left;
    QList<QRect> Screens;
    QPoint Expected;
  } cases[] = {
      {10, 10, one, {10, 10}},
      {-20, 500, one, {200, 0}},  // negative top to 0, left above 200 to 200
      {100, -7, one, {0, 100}},
      {5000, 10, one, {10, 280}},   // a large top comes back: 1080 - 800
      {1070, 10, one, {10, 280}},   // the title bar alone on screen is not enough
      {300, 150, two, {150, 300}},  // title bar and more on screen: kept
      {40, 2500, two, {200, 40}},   // left clipped to 200 first
      {50, 150, {}, {150, 50}},     // no screen known: the plain rules only
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainWindowPosition(c.Top, c.Left, window, c.Screens), c.Expected)
        << "top " << c.Top << " left " << c.Left;
  // A window taller than its screen comes back to the screen's top.
  EXPECT_EQ(MainWindowPosition(590, 10, QSize(1560, 800), {QRect(0, 0, 800, 600)}), QPoint(0, 0));
  // A screen that does not start at 0 (a panel above it).
  EXPECT_EQ(MainWindowPosition(0, 0, QSize(1560, 800), {QRect(0, 30, 1920, 1050)}), QPoint(0, 30));
}

TEST(MainRules, OptionBitsOfAbsentTabsKeepTheirStoredValue) {
  TGUIOptions stored;
  stored.Options = 0x7F1C;  // bits 2..4, 8..14 set
  TGUIOptions current;
  current.Options = 0;
  EXPECT_EQ(MergeOptionBits(stored, current, MainOwnedOptionBits(false, false)).Options, 0x7F1C);
  // With the game plan tab its expander bits 8..13 follow the window.
  EXPECT_EQ(MergeOptionBits(stored, current, MainOwnedOptionBits(false, true)).Options, 0x401C);
  EXPECT_EQ(MergeOptionBits(stored, current, MainOwnedOptionBits(true, true)).Options, 0);
  // Bits the window never owns (0, 1, 5..7, 15) are never touched.
  stored.Options = 0x80E3;
  current.Options = 0x7F1C;
  EXPECT_EQ(MergeOptionBits(stored, current, MainOwnedOptionBits(true, true)).Options, 0xFFFF);
}

TEST(MainRules, ChartXValuesBecomeDays) {
  // Year() is year + day of year / 366.
  EXPECT_EQ(YearValueMSecs(2017 + 1 / 366.0), Day(2017, 1, 1));
  EXPECT_EQ(YearValueMSecs(2017 + 32 / 366.0), Day(2017, 2, 1));
  EXPECT_EQ(YearValueMSecs(2016 + 366 / 366.0 - 1e-9), Day(2016, 12, 31));  // leap year
  EXPECT_EQ(YearValueMSecs(2017 + 365 / 366.0), Day(2017, 12, 31));
  EXPECT_EQ(YearValueMSecs(2017.0), Day(2017, 1, 1));
  // The round trip through the store's own year value.
  const TTradeDate d = TTradeDate::FromDate(EncodeDate(2008, 10, 10));
  EXPECT_EQ(YearValueMSecs(d.Year()), Day(2008, 10, 10));
  EXPECT_EQ(TradeDateMSecs(d), Day(2008, 10, 10));
  EXPECT_EQ(TradeDateMSecs(TTradeDate(1)), Day(1961, 12, 19));
}

TEST(MainRules, DateTexts) {
  EXPECT_EQ(DateText(TTradeDate::FromDate(EncodeDate(2017, 11, 10))), "10 Nov 2017");
  EXPECT_EQ(DateText(TTradeDate()), "");
  EXPECT_EQ(ScheduledText(EncodeDate(2021, 3, 5) + EncodeTime(7, 5, 0)), "5 Mar 2021 07:05");
  EXPECT_EQ(ScheduledText(EncodeDate(2021, 3, 5) + EncodeTime(23, 59, 40)), "5 Mar 2021 23:59");
}

TEST(MainRules, VersionFromTheDownloadPage) {
  const std::string ok =
      "<div property=\"text\"><p><a href=\"/d/o.zip\">Download Orvandel 4.5.1</a></p>"
      "<p>Previous versions</p></div>";
  struct {
    std::string Page;
    std::string Version;
  } cases[] = {
      {ok, "4.5.1"},
      {"<a href=x>Orvandel 9.9.9</a>" + ok, "4.5.1"},  // links before the marker do not count
      {"<div property=\"text\"><a href=x>Orvandel 4.5.1</a></div>", ""},           // no "Previous"
      {"<div property=\"text\">Previous <a href=x>Orvandel 4.5.1</a></div>", ""},  // too early
      {"<a href=x>Orvandel 4.5.1</a> Previous", ""},                               // no marker
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AvailableVersion(c.Page), c.Version) << c.Page;
}

TEST(MainRules, VersionsCompareAsThreeNumbers) {
  struct {
    const char *A, *B;
    int Result;
  } cases[] = {
      {"4.4.4", "4.4.4", 0}, {"4.4.10", "4.4.9", 1}, {"4.10.0", "4.9.9", 1}, {"3.9.9", "4.0.0", -1},
      {"4.4", "4.4.0", 0},   {"5", "4.9.9", 1},      {"x.y", "0.0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.A, c.B), c.Result) << c.A << " " << c.B;
}
