#include "desktop/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace desktop {

bool installQtTranslations(QCoreApplication& application, const QLocale& locale) {
  // "qt" pulls in qtbase and the other modules' files of the language.
  auto* translator = new QTranslator(&application);
  if (!translator->load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace desktop
