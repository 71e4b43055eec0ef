// A small optimal-weighting run for the window tests: six stocks with wavy
// prices, three picks a week over 41 weeks, weights learnt over three holding
// periods. The computation needs the user-interface thread's loop to advance.
#pragma once

#include <cmath>

#include "engine/OWRatios.h"
#include "engine/WalletTestData.h"
#include "engine/WeightingFactors.h"

namespace orvtest {

struct TWeightingInput {
  static constexpr int Weeks = 41;

  TWeightingInput() {
    Calendar(Index, kWeek + Weeks + 5);
    for (int m = 0; m < 6; ++m)
      for (int i = 0; i <= Weeks + 1; ++i)
        Quotes.Price(m, kWeek + i, 30 + 5 * m + 4 * std::sin(0.8 * i + m));
    orv::TFGameplans plan = Plan(3, 2, orv::ttLong, 30000, kWeek + 8, kWeek + Weeks - 1);
    plan.Risks.Weighting.IsSelected = true;
    plan.Risks.Weighting.StartDate = orv::TTradeDate::Date(kWeek, 1);
    plan.Risks.Weighting.LearningPeriodHPs = 3;
    List.Initialize(kWeek, kWeek + Weeks - 1, 3);
    for (int i = 0; i < Weeks; ++i) {
      const int a = (i / 3) % 6;
      List.Add(Picks({a, (a + 2) % 6, (a + 3 + (i / 2) % 2) % 6}));
    }
    orv::TPortfolioFinalize(List, 2, false).Update(0);
    Input.Plan = plan;
    Input.Portfolios = &List;
    Input.Environment.Quotes = &Quotes;
    Input.Environment.Index = &Index;
    Input.FirstWeek = kWeek + 8;
    Input.LastWeek = kWeek + Weeks - 1;
  }
  TWeightingInput(const TWeightingInput&) = delete;
  TWeightingInput& operator=(const TWeightingInput&) = delete;

  TMemQuotes Quotes;
  orv::TSnP500 Index;
  orv::TPortfolioList List;
  orv::TBacktestInput Input;
};

}  // namespace orvtest
