/*
 * Checks how a decimal separator is chosen, first from a locale's name alone and then from the
 * process environment. For the environment, each case builds a guard object that puts three
 * variables into a known state, asks headlessDecimalSeparator() while the guard lives, and lets
 * its destructor put the former values back. The variables belong to the whole process, so the
 * cases must run one after another.
 */
#include "desktop/decimal_separator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace desktop {
namespace {

TEST(DecimalSeparator, OfLocaleNames) {
  struct Case {
    const char* name;
    const char* separator;
  };
  // Whether the C library has these locales does not matter.
  const Case cases[] = {
      {"de_DE.UTF-8", ","},
      {"de_DE", ","},
      {"de_DE.UTF-8@euro", ","},
      {"de_AT@euro", ","},
      {"fr_FR.ISO8859-1", ","},
      {"de_CH.UTF-8", "."},
      {"en_US.UTF-8", "."},
      {"C", "."},
      {"C.UTF-8", "."},
      {"POSIX", "."},
      {"xx_YY", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(decimalSeparatorOf(c.name), c.separator) << c.name;
}

// Sets the three variables for the life of the object and restores them.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* numeric, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kNames[i]);
      // Copied before set() runs, as getenv's pointer may not outlive a change. An unset variable
      // becomes nullopt, so that the destructor removes it again instead of leaving it empty.
      saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    set(0, all);
    set(1, numeric);
    set(2, lang);
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  static void set(int i, const char* value) {
    if (value)
      ::setenv(kNames[i], value, 1);
    else
      ::unsetenv(kNames[i]);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(DecimalSeparator, HeadlessTakesTheFirstOfLcAllLcNumericLangThatIsSetAndNotEmpty) {
  struct Case {
    const char* all;
    const char* numeric;
    const char* lang;
    const char* separator;
  };
  // In the fourth case LC_ALL is set but empty, so LC_NUMERIC decides and gives a comma; in the
  // third, "C" in LC_ALL hides both German names.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "."},
      {"de_DE.UTF-8", nullptr, nullptr, ","},
      {"C", "de_DE.UTF-8", "de_DE.UTF-8", "."},
      {"", "de_DE.UTF-8", nullptr, ","},
      {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "."},
      {"", "", "de_DE.UTF-8", ","},
      {"", "", "", "."},
  };
  for (const Case& c : cases) {
    // Needs a name: a temporary would restore the variables before the check below.
    const LocaleEnvironment environment(c.all, c.numeric, c.lang);
    EXPECT_EQ(headlessDecimalSeparator(), c.separator)
        << (c.all ? c.all : "-") << " " << (c.numeric ? c.numeric : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace desktop
