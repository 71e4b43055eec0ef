// The back-test report: written offscreen into a temporary folder after a
// back test of the trending-stocks market, a PDF of three pages holding the
// plan's name and the yearly returns.
#include "app/PerformanceReport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/Performance.h"
#include "app/QtUiBridge.h"
#include "engine/Quotes.h"
#include "engine/TrendingStocks.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"
#include "support/TrendPlan.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Weeks 100 .. 139 run from Dec 1963 into 1964: two calendar years.
constexpr int kFirst = 100, kWeeks = 40;

class PerformanceReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = FDir.File("orvandel.db3");
    TKovoTables::Execute(path, false);
    FDb = std::make_unique<TPMDatabase>(path);
    orvtest::WriteTrendingStocks(*FDb, kFirst, kWeeks);
    TSymbolSortList all;
    for (int s = 0; s < 8; ++s) all.Add("S" + std::to_string(s));
    FDb->CompaniesAdd(all);
    FDb->WatchlistSave("All", all);
    SetUiBridge(&FBridge);
    FIndex.Load(*FDb);
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    ASSERT_TRUE(FQuotes->Load()) << FQuotes->LoadError();
    FPerformance = std::make_unique<TPerformance>(*FDb, *FQuotes, FIndex);
    FPage = std::make_unique<QWidget>();
    (new QVBoxLayout(FPage.get()))->addWidget(FPerformance->Main());
    FDb->SettingsUI().GUIOptions.SetIndex(1, true);  // stays docked
    FPage->resize(1500, 800);
  }
  void TearDown() override {
    FPerformance.reset();
    FPage.reset();
    FQuotes.reset();
    FDb.reset();
    SetUiBridge(nullptr);
  }
  TFGameplans Plan() {
    return orvtest::TrendFollowingPlan(*FDb, "Trend/report: \"two\"", kFirst, kWeeks);
  }

  orvtest::TTempDir FDir;
  TQtUiBridge FBridge;
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FIndex;
  std::unique_ptr<TQuotesManager> FQuotes;
  std::unique_ptr<TPerformance> FPerformance;
  std::unique_ptr<QWidget> FPage;
};

bool HasPdfToText() { return orvtest::RunShell("command -v pdftotext >/dev/null 2>&1").Code == 0; }

TEST_F(PerformanceReportTest, WritesThreePagesWithThePlanAndItsYears) {
  const std::string path = (FDir.Path() / ReportFileName(Plan().Name)).string();
  // Before a back test there is nothing to report, and no file.
  EXPECT_EQ(WritePerformanceReport(*FPerformance, path), "No back test to report");
  EXPECT_FALSE(fs::exists(path));

  ASSERT_EQ(FPerformance->Run(Plan()), "");
  ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
  // The sanitiser keeps the path separator and the quotes out of the name.
  EXPECT_EQ(fs::path(path).filename().string(), "Trend#report# #two#.pdf");
  ASSERT_EQ(WritePerformanceReport(*FPerformance, path), "");
  ASSERT_TRUE(fs::exists(path));
  const std::string pdf = orvtest::ReadFileBytes(path);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_GT(pdf.size(), 10000u);
  if (!HasPdfToText()) {
    // Without poppler-utils: the page objects of the file.
    EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
    return;
  }
  const auto info = orvtest::RunShell("pdfinfo " + orvtest::Quoted(path));
  EXPECT_TRUE(std::regex_search(info.Out, std::regex(R"(Pages:\s+3\n)"))) << info.Out;
  const auto text = orvtest::RunShell("pdftotext -layout " + orvtest::Quoted(path) + " -");
  ASSERT_EQ(text.Code, 0);
  EXPECT_NE(text.Out.find("Trend/report: \"two\""), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Yearly returns"), std::string::npos) << text.Out;
  // One row per calendar year of the back test.
  EXPECT_TRUE(std::regex_search(
      text.Out, std::regex(R"(\n\s*1963\s+-?\d+\.\d\d\s+-?\d+\.\d\d\s+-?\d+\.\d\d)")))
      << text.Out;
  EXPECT_TRUE(std::regex_search(
      text.Out, std::regex(R"(\n\s*1964\s+-?\d+\.\d\d\s+-?\d+\.\d\d\s+-?\d+\.\d\d)")))
      << text.Out;
  EXPECT_NE(text.Out.find("Sortino ratio"), std::string::npos);
  // A form feed separates the pages.
  EXPECT_EQ(std::count(text.Out.begin(), text.Out.end(), '\f'), 3) << text.Out;
}

TEST_F(PerformanceReportTest, RefusesToWriteOverTheDatabase) {
  ASSERT_EQ(FPerformance->Run(Plan()), "");
  ASSERT_TRUE(QTest::qWaitFor([this] { return FPerformance->CurvesDone(); }, 30000));
  const std::string db = FDir.File("orvandel.db3");
  const auto before = fs::file_size(db);
  EXPECT_NE(WritePerformanceReport(*FPerformance, db).find("Refusing to write over the database"),
            std::string::npos);
  EXPECT_EQ(fs::file_size(db), before);
}

}  // namespace
