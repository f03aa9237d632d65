// The player key folds the 25 bytes of a name exactly as LOWER does.
#include <gtest/gtest.h>

#include <string>

#include "app/player_key.h"
#include "app/text_helpers.h"
#include "app/tournament_tables.h"

TEST(PlayerKey, EveryByteInEveryPositionFoldsAsLowerFolds) {
  for (int at = 0; at < kNameWidth; ++at)
    for (int b = 0; b < 256; ++b)
      for (char around : {'Q', 'q', '\x80', ' '}) {
        std::string name(kNameWidth, around);
        name[at] = static_cast<char>(b);
        char key[kNameWidth];
        player_key(name.data(), key);
        ASSERT_EQ(std::string(key, kNameWidth), LOWER(name)) << "byte " << b << " at " << at;
      }
}

// The key's fixed width is that of the name fields of both tables.
TEST(PlayerKey, IsAsWideAsTheNameFields) {
  EXPECT_EQ(players_fields()[PLAYER_NAME].width, kNameWidth);
  EXPECT_EQ(games_fields()[GAME_WHITE].width, kNameWidth);
  EXPECT_EQ(games_fields()[GAME_BLACK].width, kNameWidth);
}
