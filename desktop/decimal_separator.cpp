#include "desktop/decimal_separator.h"

#include <QLocale>
#include <cstdlib>

namespace desktop {

std::string windowDecimalSeparator() {
  return QLocale::system().decimalPoint().toStdString();
}

std::optional<std::string> localeNameFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return std::string(value);
  }
  return std::nullopt;
}

std::string decimalSeparatorOf(const std::string& localeName) {
  // QLocale reads "language_TERRITORY.codeset@modifier" itself and takes
  // the C locale for a name it does not know.
  return QLocale(QString::fromStdString(localeName)).decimalPoint().toStdString();
}

std::string headlessDecimalSeparator() {
  const std::optional<std::string> name = localeNameFromEnvironment();
  return name ? decimalSeparatorOf(*name) : ".";
}

}  // namespace desktop
