// The byte images of a game plan's parts as the Gameplans table keeps them:
// packed little-endian records without padding (Booleans one byte, enumerations
// one byte holding the ordinal, Integers signed 32-bit, singles IEEE-754
// 32-bit, dates 16-bit day numbers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Gameplan.h"
#include "store/GameplanRow.h"

namespace orv {

inline constexpr int SelectValuesBlobSize = 23;
inline constexpr int WatchlistBlobSize = 16;
inline constexpr int WatchlistBlobSizeBefore41 = 12;  // before database version 4.1
inline constexpr int RulesBlobSize = 132;
inline constexpr int RisksBlobSize = 38;
inline constexpr int WorstRunBlobSize = 4;
inline constexpr int BacktestBlobSize = 13;

using TWatchlistBlob = std::array<std::uint8_t, WatchlistBlobSize>;
using TRulesBlob = std::array<std::uint8_t, RulesBlobSize>;
using TRisksBlob = std::array<std::uint8_t, RisksBlobSize>;
using TWorstRunBlob = std::array<std::uint8_t, WorstRunBlobSize>;
using TBacktestBlob = std::array<std::uint8_t, BacktestBlobSize>;

TWatchlistBlob WatchlistToBlob(const TGPWatchlist& A);
TRulesBlob RulesToBlob(const TGPRules& A);
TRisksBlob RisksToBlob(const TGPRisks& A);
TWorstRunBlob WorstRunToBlob(const TGPWorstRun& A);
TBacktestBlob BacktestToBlob(const TGPBacktest& A);

// Each reader answers false, leaving its record alone, for a blob of another
// size or one holding an enumeration value out of range.
bool WatchlistFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPWatchlist& A);
bool RulesFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPRules& A);
bool RisksFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPRisks& A);
bool WorstRunFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPWorstRun& A);
bool BacktestFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPBacktest& A);

// The watch-list part of a database before version 4.1 (12 bytes): sectors and
// exchanges masked to 15 bits, every security type admitted, filters off.
bool WatchlistFromOldBlob(const std::uint8_t* AData, std::size_t ASize, TGPWatchlist& A);

// The row the Gameplans table stores for a plan.
TGameplanRow GameplanToRow(const TFGameplans& A);
// A loaded row into a plan: every part that is missing or damaged gets its
// defaults (the back test's end is the row's history end). Answers the warning
// text: empty, or "Warning:\n" followed by one line per defaulted rules or
// risks part.
std::string GameplanFromRow(const TGameplanRow& ARow, TFGameplans& A);

}  // namespace orv
