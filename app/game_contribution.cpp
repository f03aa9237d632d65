// The result codes "1-0", "1/2-1/2" and "0-1", matched exactly after
// ALLTRIM, and the contribution each gives White and Black.
#include "app/game_contribution.h"

#include "app/text_helpers.h"

std::optional<std::int64_t> contribution(std::string_view result, bool white, std::int64_t opponent_rating) {
  std::string_view code = ALLTRIM(result);
  int white_sign;
  if (code == "1-0")
    white_sign = 1;
  else if (code == "1/2-1/2")
    white_sign = 0;
  else if (code == "0-1")
    white_sign = -1;
  else
    return std::nullopt;
  return opponent_rating + (white ? white_sign : -white_sign) * 400;
}
