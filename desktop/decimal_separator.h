// The decimal separator of the user's locale, for the number texts on the
// canvas and the conversion of the edit fields' texts.
#pragma once

#include <optional>
#include <string>

namespace desktop {

// The window: Qt's system locale.
std::string windowDecimalSeparator();

// The headless mode: the locale named by the first of LC_ALL, LC_NUMERIC,
// LANG that is set and not empty, read by QLocale whether or not the C
// library has that locale ("de_DE.UTF-8" gives ",", "C" and "en_US.UTF-8"
// give "."); "." when none is set.
std::string headlessDecimalSeparator();

// The locale name the headless mode takes from the environment, if any.
std::optional<std::string> localeNameFromEnvironment();

// The decimal separator of a locale name such as "de_DE.UTF-8@euro"; an
// unknown name gives the C locale's ".".
std::string decimalSeparatorOf(const std::string& localeName);

}  // namespace desktop
