// The writer thread of a folder collection: every symbol handed over is
// written once, over as many transactions as the queue needs, and a write the
// database refuses stops the run without leaving a reader waiting.
#include "marketdata/QuoteWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "marketdata/DBaseData.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;

namespace {

class QuoteWriterTest : public orvtest::PMDatabaseTest {
 protected:
  TSnP500 FCalendar;
  std::unique_ptr<TDBaseData> FRun;

  void SetUp() override {
    PMDatabaseTest::SetUp();
    FRun = std::make_unique<TDBaseData>(Db(), FCalendar);
  }

  static std::unique_ptr<TShareDataList> Weeks(int AFirst, int ACount, double AValue) {
    auto list = std::make_unique<TShareDataList>();
    list->SetOffset(AFirst);
    for (int i = 0; i < ACount; ++i) {
      TShareWeekData w;
      w.ADTL = AValue;
      list->Add(w);
    }
    return list;
  }
};

TEST_F(QuoteWriterTest, TwoReadersOverManyTransactionsLoseNoSymbol) {
  constexpr int kSymbols = 60, kWeeks = 25;
  {
    // Transactions of at least 40 weeks (some 30 of them), and a queue of at
    // most 160 weeks that stops the readers now and then.
    TQuoteWriter writer(*FRun, 40);
    FRun->Writer = &writer;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
      readers.emplace_back([&, r] {
        for (int s = r; s < kSymbols; s += 2)
          writer.Add("S" + std::to_string(s), Weeks(s, kWeeks, s), s % 5 == 0);
        writer.Flush();
      });
    for (auto& t : readers) t.join();
    // Everything is written once both readers have flushed.
    EXPECT_EQ(Rows("Quotes"), kSymbols * kWeeks);
    FRun->Writer = nullptr;
  }
  EXPECT_EQ(FRun->SymbolsStored.load() + FRun->SymbolsKept.load(), kSymbols);
  EXPECT_EQ(FRun->SymbolsKept.load(), kSymbols / 5);
  EXPECT_FALSE(FRun->StoreFailed());
  EXPECT_EQ(Value("SELECT COUNT(*) FROM (SELECT Symbol, COUNT(*) n, MIN(idWeek) lo, SUM(ADTL) v "
                  "FROM Quotes GROUP BY Symbol) WHERE n <> 25 OR v <> 25 * lo"),
            0);
}

TEST_F(QuoteWriterTest, ARefusedWriteStopsTheRunAndReleasesTheReaders) {
  Db().ExecSQL("DROP TABLE Quotes;");
  TQuoteWriter writer(*FRun, 10);
  writer.Add("AAPL", Weeks(0, 6, 1), false);
  writer.Add("GE", Weeks(0, 6, 1), false);
  writer.Flush();
  ASSERT_TRUE(FRun->StoreFailed());
  EXPECT_EQ(FRun->StoreError().rfind("storing 2 symbols from AAPL to GE failed: ", 0), 0u)
      << FRun->StoreError();
  // Further weeks are dropped at once, however many: nothing waits for room.
  for (int i = 0; i < 100; ++i) writer.Add("IBM", Weeks(0, 100, 1), false);
  writer.Flush();
  EXPECT_EQ(FRun->SymbolsStored.load(), 0);
}

}  // namespace
