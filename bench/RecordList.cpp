// Record lists against the standard library: appending 10 M records, handing
// out 10 M indexes through the locked cursor, and sorting 1 M records.
// Each figure is the best of several runs; ratios > 1 mean the record list is slower.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/RecordSortList.h"

namespace {

using Clock = std::chrono::steady_clock;

// A typical weekly record: a value, a memory index and a date.
struct TRecord {
  // The 8-byte double, 4-byte int and 2-byte date are padded to 16 bytes, which the static_assert
  // checks.
  double Value;
  std::int32_t Index;
  std::uint16_t Date;
};
static_assert(sizeof(TRecord) == 16);

// Returns -1, 0 or 1 by subtracting two bools; 1.0 against 2.0 gives 0 - 1 = -1.
int CompareRecord(const TRecord& a, const TRecord& b) {
  return (a.Value > b.Value) - (a.Value < b.Value);
}

// Results are written to this volatile, so the compiler cannot discard the loops that produce
// them.
volatile std::int64_t gSink;
// Read through a volatile so that std::sort calls it indirectly, as the list does.
int (*volatile gCompare)(const TRecord&, const TRecord&) = &CompareRecord;

// Best wall time of ARuns calls, in milliseconds.
double BestMs(int ARuns, const std::function<void()>& AFn) {
  // Runs AFn ARuns times and returns the smallest wall time, in milliseconds.
  double best = 1e300;
  for (int i = 0; i < ARuns; ++i) {
    const auto t0 = Clock::now();
    AFn();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

void Line(const char* AWhat, double AOurs, double AStd) {
  // A ratio above 1 means the record list took longer than the standard library.
  std::printf("%-44s %9.2f ms   std %9.2f ms   ratio %5.2f\n", AWhat, AOurs, AStd, AOurs / AStd);
}

// Builds a record from i, so i = 3 gives {1.5, 3, 3}; above 65535 the date wraps when cast to 16
// bits.
TRecord Make(int i) { return {i * 0.5, i, static_cast<std::uint16_t>(i)}; }

void BenchAdd(int n) {
  const double ours = BestMs(5, [n] {
    orv::TRecordList<TRecord> list;
    for (int i = 0; i < n; ++i) list.Add(Make(i));
    // Reading the last element's Index makes the filled contents part of the result kept in gSink.
    gSink = list.Count() + list[n - 1].Index;
  });
  const double std = BestMs(5, [n] {
    std::vector<TRecord> v;
    for (int i = 0; i < n; ++i) v.push_back(Make(i));
    gSink = static_cast<std::int64_t>(v.size()) + v[static_cast<std::size_t>(n) - 1].Index;
  });
  Line("Add 10 M records (no reserve)", ours, std);
  const double oursReserved = BestMs(5, [n] {
    orv::TRecordList<TRecord> list;
    list.SetCapacity(n);
    for (int i = 0; i < n; ++i) list.Add(Make(i));
    gSink = list.Count();
  });
  const double stdReserved = BestMs(5, [n] {
    std::vector<TRecord> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v.push_back(Make(i));
    gSink = static_cast<std::int64_t>(v.size());
  });
  Line("Add 10 M records (capacity reserved)", oursReserved, stdReserved);
  // Memory already touched: the cost of Add itself, without page faults. A
  // call on the list object itself is bound at compile time; through a base
  // reference Add is a virtual call (lists of other units override it).
  auto warmList = std::make_unique<orv::TRecordList<TRecord>>();
  auto warmVector = std::make_unique<std::vector<TRecord>>();
  warmList->SetCapacity(n);
  warmVector->reserve(static_cast<std::size_t>(n));
  const double oursWarm = BestMs(5, [&] {
    orv::TRecordList<TRecord>& list = *warmList;
    list.Clear();
    // The qualified name binds Add statically, unlike the unqualified call in the next
    // measurement.
    for (int i = 0; i < n; ++i) list.orv::TRecordList<TRecord>::Add(Make(i));
    gSink = list.Count();
  });
  const double oursVirtual = BestMs(5, [&] {
    orv::TRecordList<TRecord>& list = *warmList;
    list.Clear();
    for (int i = 0; i < n; ++i) list.Add(Make(i));
    gSink = list.Count();
  });
  const double stdWarm = BestMs(5, [&] {
    std::vector<TRecord>& v = *warmVector;
    v.clear();
    for (int i = 0; i < n; ++i) v.push_back(Make(i));
    gSink = static_cast<std::int64_t>(v.size());
  });
  Line("Add 10 M records (warm, static call)", oursWarm, stdWarm);
  Line("Add 10 M records (warm, virtual call)", oursVirtual, stdWarm);
}

// Both sides hand out each index from 0 to n - 1 exactly once across AThreads threads: the list
// through Next, the reference through an atomic counter.
void BenchNext(int n, int AThreads) {
  orv::TRecordList<TRecord> list;
  list.SetCount(n);
  const double ours = BestMs(3, [&] {
    // The cursor must be reset before every run, or later runs would find it already exhausted.
    list.NextReset();
    std::vector<std::thread> threads;
    std::atomic<std::int64_t> total{0};
    for (int t = 0; t < AThreads; ++t)
      threads.emplace_back([&] {
        std::int64_t sum = 0;
        int index = 0;
        while (list.Next(index)) sum += index;
        total += sum;
      });
    for (auto& t : threads) t.join();
    gSink = total;
  });
  const double std = BestMs(3, [&] {
    std::atomic<int> cursor{0};
    std::vector<std::thread> threads;
    std::atomic<std::int64_t> total{0};
    for (int t = 0; t < AThreads; ++t)
      threads.emplace_back([&] {
        std::int64_t sum = 0;
        // Relaxed ordering is enough because only the uniqueness of each index matters; each
        // thread stops at its first index at or past n.
        for (int index; (index = cursor.fetch_add(1, std::memory_order_relaxed)) < n;) sum += index;
        total += sum;
      });
    for (auto& t : threads) t.join();
    gSink = total;
  });
  char what[64];
  std::snprintf(what, sizeof what, "Next over 10 M, %d thread%s (vs atomic)", AThreads,
                AThreads > 1 ? "s" : "");
  Line(what, ours, std);
}

void BenchSort(int n) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(0, 1000);
  std::vector<TRecord> input(static_cast<std::size_t>(n));
  // The fixed seed gives the same unsorted input to every sort.
  for (int i = 0; i < n; ++i) input[static_cast<std::size_t>(i)] = {dist(rng), i, 0};

  double ours = 1e300, stdLambda = 1e300, stdPointer = 1e300;
  for (int run = 0; run < 5; ++run) {
    // The list is rebuilt each run because Sort reorders it in place.
    orv::TRecordSortList<TRecord> list(&CompareRecord);
    list.SetCapacity(n);
    for (const auto& r : input) list.Add(r);
    ours = std::min(ours, BestMs(1, [&] { list.Sort(orv::ASC); }));
    gSink = list[0].Index;

    // A fresh copy of the input gives each std::sort the same unsorted starting order.
    auto v = input;
    stdLambda = std::min(stdLambda, BestMs(1, [&] {
                           std::sort(v.begin(), v.end(), [](const TRecord& a, const TRecord& b) {
                             return a.Value < b.Value;
                           });
                         }));
    v = input;
    // The function pointer is loaded once from the volatile, so the compiler cannot see that it
    // points to CompareRecord and inline it.
    int (*compare)(const TRecord&, const TRecord&) = gCompare;
    stdPointer = std::min(
        stdPointer, BestMs(1, [&] {
          std::sort(v.begin(), v.end(),
                    [compare](const TRecord& a, const TRecord& b) { return compare(a, b) < 0; });
        }));
    gSink = v[0].Index;
  }
  Line("Sort 1 M records (std::sort, inlined <)", ours, stdLambda);
  Line("Sort 1 M records (std::sort, same compare fn)", ours, stdPointer);
}

}  // namespace

int main() {
  std::printf("Record lists (16-byte records), best of several runs\n");
  BenchAdd(10'000'000);
  BenchNext(10'000'000, 1);
  BenchNext(10'000'000, 2);
  BenchSort(1'000'000);
  return 0;
}
