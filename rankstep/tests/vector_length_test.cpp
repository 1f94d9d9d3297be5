/*
 * Checks that a changed field text replaces the stored one and is cut after 80 characters. Lengths
 * count UTF-8 characters, so the cut must not split a multi-byte one.
 */
#include "rankstep/vector_length.h"

#include <gtest/gtest.h>

#include <string>

namespace rankstep {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(Edit1Change, KeepsTheFirstEightyCharacters) {
  struct Case {
    std::string text;
    std::string kept;
    const char* why;
  };
  const Case cases[] = {
      {"", "", "an emptied field"},
      {"3", "3", "short text as typed"},
      {repeated("7", 80), repeated("7", 80), "exactly 80 characters"},
      {repeated("7", 80) + "8", repeated("7", 80), "the 81st character is cut"},
      // Characters, not bytes: 81 umlauts are 162 bytes, 80 of them stay.
      {repeated("ä", 81), repeated("ä", 80), "two-byte characters"},
      {repeated("a", 79) + "€x", repeated("a", 79) + "€", "a three-byte character as the 80th"},
  };
  for (const Case& c : cases) {
    RankstepState state;
    // Without an old text the emptied field would pass even if edit1Change stored nothing, as a
    // new string is empty anyway.
    state.vectorLengthText = "stale";
    edit1Change(state, c.text);
    EXPECT_EQ(state.vectorLengthText, c.kept) << c.why;
  }
}

}  // namespace
}  // namespace rankstep
