// An independent run from file name to report, written apart from the
// program's own code, for the fuzz checks to compare against.
#include "fuzz/reference_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

// The bounds of a 5-wide and a 9-wide numeric field: the minus sign takes one column, so each
// negative bound has one digit fewer.
constexpr std::int64_t kMax5 = 99999, kMin5 = -9999;
constexpr std::int64_t kMax9 = 999999999, kMin9 = -99999999;

// A line ends at CR LF, at LF, or at a CR that no LF follows; what follows
// the last line end is one more line.
std::vector<std::string> split_lines(std::string_view file) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c == '\n' || c == '\r') {
      // A CR right before an LF makes one line end with it, so the LF is skipped; a lone CR or LF
      // ends a line by itself, and "a\r\rb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Only a nonempty remainder counts, so "a\n" is one line and the empty file has none.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Removal as a left-to-right pass that never looks back.
std::string remove_all(std::string text, std::string_view search) {
  std::size_t pos = 0;
  while (pos + search.size() <= text.size()) {
    std::size_t at = text.find(search, pos);
    if (at == std::string::npos) break;
    text.erase(at, search.size());
    // The search starts again at the erase point, so a match that the erase itself forms is left:
    // removing "ab" from "aabb" finds it at 1 and leaves "ab", and the next search from 1 finds
    // nothing.
    pos = at;
  }
  return text;
}

// The first `width` bytes, padded with blanks to exactly `width`, as a character field stores
// them; every name this account keeps is 25 bytes.
std::string cut(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only blanks come off the end, while space, tab, CR and LF all come off the front.
std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  while (b < e && space(s[b])) ++b;
  return s.substr(b, e - b);
}

// What a rating text stores in a 5-wide field, where this account can tell.
struct Rating {
  // STORED: value is what the field gets. TOO_WIDE: the number cannot fit, which is the data-width
  // error. SOME_FITTING: it fits, but its rounding is not known. UNKNOWN: it may or may not fit.
  enum Kind { STORED, TOO_WIDE, SOME_FITTING, UNKNOWN } kind = STORED;
  std::int64_t value = 0;
};

// Skips leading whitespace, reads an optional sign and digits with at most one point, and stops at
// the first other byte, so text with no digit stores 0. For example, "1500.5" gives 1501, "007"
// gives 7, and "-10000" is TOO_WIDE because -9999 is the floor.
Rating rating_of(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string whole, fraction;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9')
      (point ? fraction : whole) += c;
    else if (c == '.' && !point)
      point = true;
    else
      break;
  }
  // Leading zeros are dropped so that the digit count measures size: "00012" counts as 2 digits.
  std::size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "" : whole.substr(lead);
  Rating r;
  if (whole.empty() && fraction.empty()) return r;  // no digit, or zeros only before a point
  // Beyond a few hundred digits the sum of digits leaves double precision.
  if (whole.size() + fraction.size() > 300) return {Rating::UNKNOWN, 0};
  // Magnitude of the part before the point, 10^6 standing for anything larger.
  std::int64_t magnitude = whole.size() > 6 ? 1000000 : whole.empty() ? 0 : std::stoll(whole);
  auto fits = [&](std::int64_t m) { return negative ? m <= -kMin5 : m <= kMax5; };
  // With no point, or only zeros after it, the number is whole and needs no rounding.
  if (!point || fraction.find_first_not_of('0') == std::string::npos) {
    if (!fits(magnitude)) return {Rating::TOO_WIDE, 0};
    r.value = negative ? -magnitude : magnitude;
    return r;
  }
  // With at most 15 significant digits the first digit after the point
  // decides the rounding; beyond, double precision has a say.
  std::size_t significant = whole.size() + (whole.empty() ? fraction.size() - fraction.find_first_not_of('0')
                                                         : fraction.size());
  if (significant > 15) {
    if (!fits(magnitude)) return {Rating::TOO_WIDE, 0};
    // If magnitude + 1 also fits, the stored value surely fits but is not known exactly; if it
    // does not, the run may go either way.
    return {fits(magnitude + 1) ? Rating::SOME_FITTING : Rating::UNKNOWN, 0};
  }
  // Rounding is half up on the first fraction digit: "12.49" gives 12, "12.5" gives 13, ".5" gives
  // 1, and "99999.5" gives 100000, which is TOO_WIDE.
  std::int64_t rounded = magnitude + (fraction[0] >= '5' ? 1 : 0);
  if (!fits(rounded)) return {Rating::TOO_WIDE, 0};
  r.value = negative ? -rounded : rounded;
  return r;
}

struct Game {
  // Fields start as the blanks of an empty record and ratings as 0, and a game missing a tag keeps
  // them.
  std::string white = std::string(25, ' '), black = std::string(25, ' '), result = std::string(10, ' ');
  std::int64_t white_elo = 0, black_elo = 0;
};

struct Tag {
  const char* test;
  const char* opening;
  const char* field;
};

// `test` is looked for anywhere in a line, not only at its start; "[WhiteElo " does not contain
// "[White ", so the two stay apart.
const Tag kTags[] = {
    {"[White ", "[White \"", "WHITE"},          {"[Black ", "[Black \"", "BLACK"},
    {"[Result ", "[Result \"", "RESULT"},       {"[WhiteElo ", "[WhiteElo \"", "WHITEELO"},
    {"[BlackElo ", "[BlackElo \"", "BLACKELO"},
};

// A blank, the 25-byte name and a blank, then four numbers right-aligned in 5 columns, each
// followed by a blank: 27 + 4 * 6 = 51 bytes.
std::string row_text(const std::string& name, std::int64_t elo, std::int64_t perf, std::int64_t diff,
                     std::int64_t games) {
  std::string row = " " + name + " ";
  for (std::int64_t v : {elo, perf, diff, games}) {
    std::string digits = std::to_string(v);
    row += std::string(5 - digits.size(), ' ') + digits + " ";
  }
  return row;
}

// Perf: the quotient rounded half away from zero, in whole numbers.
std::int64_t rounded_quotient(std::int64_t sum, std::int64_t games) {
  std::int64_t m = sum < 0 ? -sum : sum;
  // For example, a sum of -7 over 2 games gives m = 7 and q = (14 + 2) / 4 = 4, so -3.5 becomes
  // -4; a sum of 5 over 2 gives 3.
  std::int64_t q = (2 * m + games) / (2 * games);
  return sum < 0 ? -q : q;
}

struct Player {
  std::string name;
  std::int64_t elo = 0, games = 0, sum = 0, perf = 0, diff = 0;
};

// Credits both sides of each game in file order, then derives Perf and Diff and builds the four
// lists unless a value overflows. Only the first overflow is recorded: GAMES and SUM in game
// order, then PERF over all players, then DIFF.
void finish(ReferenceRun& run, const std::vector<Game>& games, bool values_known) {
  std::vector<Player> players;
  std::map<std::string, std::size_t> by_key;
  std::string error;
  auto credit = [&](const std::string& name, std::int64_t elo, const std::string& result, int side,
                    std::int64_t opponent) {
    // Names are merged by their lower-case form, so "Abc" and "ABC" are one player with the
    // spelling and rating first seen; the map gives each key's index in players, which keeps the
    // order of first appearance.
    auto [it, fresh] = by_key.try_emplace(lower(name), players.size());
    if (fresh) players.push_back({name, elo});
    Player& p = players[it->second];
    // After the first error a new name is still added, so the player list stays whole, but nothing
    // more is counted.
    if (!error.empty()) return;
    if (++p.games > kMax5) error = "GAMES";
    std::string r = trimmed(result);
    // 2 marks a result other than these three texts: the game counts toward Games but adds nothing
    // to the sum.
    int sign = r == "1-0" ? 1 : r == "1/2-1/2" ? 0 : r == "0-1" ? -1 : 2;
    if (sign != 2 && error.empty()) {
      // A win adds the opponent's rating + 400, a loss the rating - 400 and a draw the rating
      // alone; side flips the sign for Black, so with "0-1" Black gets the opponent's rating +
      // 400.
      p.sum += opponent + side * sign * 400;
      if (p.sum > kMax9 || p.sum < kMin9) error = "SUM";
    }
  };
  for (const Game& g : games) {
    credit(g.white, g.white_elo, g.result, 1, g.black_elo);
    credit(g.black, g.black_elo, g.result, -1, g.white_elo);
  }
  for (const Player& p : players) run.players.push_back({p.name, p.games});
  if (!values_known) return;  // names and game counts hold; the rest is not known

  for (Player& p : players) {
    p.perf = rounded_quotient(p.sum, p.games);
    if (error.empty() && (p.perf > kMax5 || p.perf < kMin5)) error = "PERF";
  }
  for (Player& p : players) {
    p.diff = p.perf - p.elo;
    if (error.empty() && (p.diff > kMax5 || p.diff < kMin5)) error = "DIFF";
  }
  if (!error.empty()) {
    run.outcome = ReferenceRun::DATA_WIDTH_ERROR;
    run.error_field = error;
    return;
  }

  const char* titles[] = {"Elenco in ORDINE ALFABETICO", "Elenco in ORDINE DI ELO", "Elenco in ORDINE DI PERFORMANCE",
                          "Elenco in ORDINE DI INCREMENTO/DECREMENTO"};
  const std::string header = " Giocatore" + std::string(18, ' ') + "Elo   Perf    Diff  Partite";
  const std::string rule(55, '-');
  for (int list = 0; list < 4; ++list) {
    std::vector<const Player*> order;
    for (const Player& p : players) order.push_back(&p);
    // The sort is stable, so ties keep the order of first appearance; the alphabetic list compares
    // all 25 stored bytes, blanks included.
    std::stable_sort(order.begin(), order.end(), [list](const Player* a, const Player* b) {
      switch (list) {
        case 0: return std::memcmp(a->name.data(), b->name.data(), 25) < 0;
        case 1: return a->elo > b->elo;
        case 2: return a->perf > b->perf;
        default: return a->perf - a->elo > b->perf - b->elo;
      }
    });
    std::string rows;
    for (const Player* p : order) rows += "\r\n" + row_text(p->name, p->elo, p->perf, p->diff, p->games);
    run.report += titles[list] + std::string("\r\n\r\n") + header + "\r\n" + rule + rows + "\r\n" + rule +
                  "\r\n\r\n\r\n\r\n";
    // This is overwritten on each pass, so the list file ends as the fourth list's rows followed
    // by byte 0x1A.
    run.list_file = rows + "\x1A";
  }
  run.outcome = ReferenceRun::REPORT;
}

}  // namespace

ReferenceRun reference_run(std::string_view file) {
  ReferenceRun run;
  run.lines = split_lines(file);
  std::vector<Game> games;
  bool values_known = true;   // every stored rating is known
  bool first_error = true;    // no rating so far may have raised the error
  for (const std::string& line : run.lines) {
    for (const Tag& tag : kTags) {
      // One line may hold several tag texts, and each one found is applied in the order of kTags.
      if (line.find(tag.test) == std::string::npos) continue;
      // The opening and every "\"]" are cut wherever they occur, so `[White "A"] x` leaves "A x".
      std::string value = remove_all(remove_all(line, tag.opening), "\"]");
      std::string field = tag.field;
      // Each White tag starts a new game, even a second one among the same game's tags.
      if (field == "WHITE") games.emplace_back();
      if (games.empty()) continue;  // no current row: the value is dropped
      Game& g = games.back();
      if (field == "WHITE") g.white = cut(value, 25);
      if (field == "BLACK") g.black = cut(value, 25);
      if (field == "RESULT") g.result = cut(value, 10);
      if (field == "WHITEELO" || field == "BLACKELO") {
        Rating r = rating_of(value);
        std::int64_t& stored = field == "WHITEELO" ? g.white_elo : g.black_elo;
        switch (r.kind) {
          case Rating::STORED: stored = r.value; break;
          case Rating::SOME_FITTING: values_known = false; break;
          // An unknown rating may already have raised the error, so a later overflow cannot be
          // named as the first one.
          case Rating::UNKNOWN: values_known = first_error = false; break;
          case Rating::TOO_WIDE:
            // The count includes the game whose rating overflowed.
            run.games = games.size();
            run.outcome = ReferenceRun::DATA_WIDTH_ERROR;
            if (first_error) run.error_field = field;
            return run;
        }
      }
    }
  }
  run.games = games.size();
  finish(run, games, values_known);
  return run;
}
