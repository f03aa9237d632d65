// The layout of the run's two tables: their names, their fields in the order
// they are created with, and the widths that other code builds on.  The
// fields are fixed when the program is compiled, so every width rule below is
// checked then.
#pragma once

#include <array>
#include <vector>

#include "app/field_rules.h"
#include "app/table.h"

// The width of the name fields, White, Black and Player: the widest text
// field of either table.
inline constexpr int kNameWidth = 25;

// The games table "mem:partite": one row per line that holds "[White ".
inline constexpr char kGamesTable[] = "mem:partite";
enum GamesField : int { GAME_WHITE, GAME_BLACK, GAME_RESULT, GAME_WHITE_ELO, GAME_BLACK_ELO };
inline constexpr std::array<FieldDef, 5> kGamesFields = {{
    {"White", 'C', kNameWidth, 0},
    {"Black", 'C', kNameWidth, 0},
    {"Result", 'C', 10, 0},
    {"WhiteElo", 'N', 5, 0},
    {"BlackElo", 'N', 5, 0},
}};
// kGamesFields as the Table constructor takes it.
const std::vector<FieldDef>& games_fields();
// Creates the games table empty and opens it in work area 1, the current
// work area from then on: where both imports begin.
void open_games_table();

// The player table "mem:performance": one row per player, in order of first
// appearance.
inline constexpr char kPlayersTable[] = "mem:performance";
enum PlayersField : int { PLAYER_NAME, PLAYER_GAMES, PLAYER_SUM, PLAYER_ELO, PLAYER_PERF, PLAYER_DIFF };
inline constexpr std::array<FieldDef, 6> kPlayersFields = {{
    {"Player", 'C', kNameWidth, 0},
    {"Games", 'N', 5, 0},
    {"Sum", 'N', 9, 0},
    {"Elo", 'N', 5, 0},
    {"Perf", 'N', 5, 0},
    {"Diff", 'N', 5, 0},
}};
// kPlayersFields as the Table constructor takes it.
const std::vector<FieldDef>& players_fields();

// Whether every numeric field of `fields` has a width the Table constructor
// takes, and the width of the widest text field.
template <std::size_t N>
constexpr bool numeric_widths_fit(const std::array<FieldDef, N>& fields) {
  for (const FieldDef& f : fields)
    if (f.kind == 'N' && !is_numeric_width(f.width)) return false;
  return true;
}

template <std::size_t N>
constexpr int widest_text_field(const std::array<FieldDef, N>& fields) {
  int widest = 0;
  for (const FieldDef& f : fields)
    if (f.kind == 'C' && f.width > widest) widest = f.width;
  return widest;
}

// The Table constructor refuses a numeric width outside 1 to
// kMaxNumericWidth; the run's two tables never meet that refusal.
static_assert(numeric_widths_fit(kGamesFields) && numeric_widths_fit(kPlayersFields),
              "every numeric field is 1 to kMaxNumericWidth wide");

static_assert(kGamesFields[GAME_WHITE].width == kNameWidth && kGamesFields[GAME_BLACK].width == kNameWidth &&
                  kPlayersFields[PLAYER_NAME].width == kNameWidth,
              "White, Black and Player are the name fields");
static_assert(widest_text_field(kGamesFields) == kNameWidth && widest_text_field(kPlayersFields) == kNameWidth,
              "no text field is wider than a name");

// Each enum indexes its array: one name for every field.
static_assert(kGamesFields.size() == GAME_BLACK_ELO + 1 && kPlayersFields.size() == PLAYER_DIFF + 1);
