// The result codes of a game and what a game gives each of its players: the
// one rule that the pass game by game and the tally on all cores both apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a game gives one side, from its Result field as stored: the
// opponent's rating plus 400 for a win, the rating for a draw, minus 400 for
// a loss.  Nothing for any other result, though the game still counts.
std::optional<std::int64_t> contribution(std::string_view result, bool white, std::int64_t opponent_rating);
