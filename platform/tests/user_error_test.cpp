/*
 * Checks the texts a user sees for an error: how a message is closed for a message box, which
 * message an errno value turns into, and how the place of a bad value in a data file is told.
 */
#include "platform/user_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace platform {
namespace {

TEST(MessageBoxText, FullStopAfterLetterOrDigit) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // The last character decides: a letter or digit gets a full stop, while a text ending in a stop,
  // question mark or quote stays as it is, and so does an empty one.
  const Case cases[] = {
      {"Datei nicht gefunden", "Datei nicht gefunden."},
      {"E/A-Fehler 101", "E/A-Fehler 101."},
      {"'abc' ist kein gültiger Gleitkommawert", "'abc' ist kein gültiger Gleitkommawert."},
      {"Gleitkommaüberlauf", "Gleitkommaüberlauf."},
      {"Zu groß", "Zu groß."},  // ends in a non-ASCII letter
      {"Schon ein Satz.", "Schon ein Satz."},
      {"Warum?", "Warum?"},
      {"'1,5'", "'1,5'"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(messageBoxText(c.message), c.shown);
}

TEST(IoFailure, MessagesByCause) {
  EXPECT_STREQ(ioFailure(ENOENT).what(), "Datei nicht gefunden");
  EXPECT_STREQ(ioFailure(EACCES).what(), "E/A-Fehler 5");
  EXPECT_STREQ(ioFailure(ENOSPC).what(), "E/A-Fehler 101");
  EXPECT_EQ(messages::notAReal("x"), "'x' ist kein gültiger Gleitkommawert");
  EXPECT_EQ(messages::notAnInteger("x"), "'x' ist kein gültiger Integerwert");
}

TEST(ErrorDetail, TextAndWhichErrorsCarryIt) {
  // Column and hint are not given here, and the text tells neither.
  EXPECT_EQ(errorDetailText({12, "3,5"}), "Zeile 12: '3,5'");
  const DataFileError withDetail("Ungültige numerische Eingabe", {2, "abc"});
  EXPECT_EQ(errorDetailOf(withDetail), (ErrorDetail{2, "abc"}));
  EXPECT_FALSE(errorDetailOf(UserError("Datei nicht gefunden")));
  EXPECT_FALSE(errorDetailOf(std::runtime_error("x")));
}

}  // namespace
}  // namespace platform
