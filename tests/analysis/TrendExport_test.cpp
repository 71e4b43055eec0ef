// The watch-list trend file: header weeks, one line per stock, empty fields
// where there is no trend, and the worker's end report.
#include "analysis/TrendExport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/ActiveThreadList.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestUiBridge.h"

using namespace orv;
using orvtest::Stock;

namespace {

class TrendExportTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    // A: 10, 11, 11, 11, ...; B: 7 flat from week 0; C starts at week 3.
    orvtest::WriteQuotes(Db(),
                         {Stock("A", 0, {10, 11, 11, 11, 11, 11}),
                          Stock("B", 0, {7, 7, 7, 7, 7, 7}), Stock("C", 3, {5, 5, 5})},
                         6);
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    for (const char* s : {"A", "B", "C"})
      FList.Add(TMemoryLookup{static_cast<TMemID>(FQuotes.GetSymbolID(s)), s});
    FList.Add(TMemoryLookup{-1, "GONE"});  // not in the loaded quotes
  }
  std::string Export(TTrendExportParams AParams, int ALastWeek) {
    std::ostringstream out;
    WriteTrendExport(out, FQuotes, FList, AParams, ALastWeek);
    return out.str();
  }

  TQuotesManager FQuotes;
  TMemoryLookupList FList;
};

TEST_F(TrendExportTest, TrendPerHoldingPeriodWithEmptyFields) {
  TTrendExportParams p;
  p.StartWeek = 1;
  p.HoldingPeriod = 2;
  p.TrendWeeks = 1;
  // Weeks 1, 3, 5. A: 10 -> 11 is 10 %; C has no week 2 for its window ending in 3.
  EXPECT_EQ(Export(p, 5),
            "Symbol\t1\t3\t5\n"
            "A\t10\t0\t0\n"
            "B\t0\t0\t0\n"
            "C\t\t\t0\n"
            "GONE\t\t\t\n");
}

TEST_F(TrendExportTest, WeeksOutsideTheLoadedQuotesStayEmpty) {
  TTrendExportParams p;
  p.StartWeek = 4;
  p.HoldingPeriod = 3;
  p.TrendWeeks = 5;
  // Week 4 needs week -1; week 7 lies beyond the loaded weeks.
  EXPECT_EQ(Export(p, 7), "Symbol\t4\t7\nA\t\t\nB\t\t\nC\t\t\nGONE\t\t\n");
  // A start week after the last Friday's week: the symbols alone.
  p.StartWeek = 9;
  EXPECT_EQ(Export(p, 7), "Symbol\nA\nB\nC\nGONE\n");
}

TEST_F(TrendExportTest, WorkerReportsProgressAndWriteFailure) {
  TTrendExportParams p;
  p.StartWeek = 1;
  p.HoldingPeriod = 1;
  p.TrendWeeks = 1;
  orvtest::TTempDir dir;
  orvtest::TTestUiBridge bridge;  // progress and end reach this thread
  struct {
    std::string Path;
    bool Fails;
  } cases[] = {{dir.File("W_Trend.txt"), false}, {dir.File("no/such/folder/W_Trend.txt"), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    std::vector<int> progress;
    std::string error = "not ended", path;
    TActiveThread::StartNew<TExportThread>(
        [&](TActiveThread* ASender) {
          auto* t = static_cast<TExportThread*>(ASender);
          error = t->Error();
          path = t->Path();
        },
        [&](int ADone) { progress.push_back(ADone); }, c.Path, FQuotes, FList, p, 5);
    ASSERT_TRUE(bridge.PumpUntil([] { return ActiveThreadList().Count() == 0; }));
    ActiveThreadList().KillAll();
    EXPECT_EQ(path, c.Path);
    if (c.Fails) {
      EXPECT_NE(error.find(c.Path), std::string::npos) << error;
      EXPECT_TRUE(progress.empty());
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
      std::ifstream f(c.Path);
      std::string header;
      std::getline(f, header);
      EXPECT_EQ(header, "Symbol\t1\t2\t3\t4\t5");
    }
  }
}

}  // namespace
