// Qt's own texts in the user's language: the buttons and labels of the file
// dialogs and message boxes ("Abbrechen", "Dateiname:") come from Qt's
// translations (Debian package qt6-translations-l10n), found in
// QLibraryInfo's translations path. The programs' own texts are German
// whatever the locale; only Qt's follow it.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace desktop {

// Loads and installs Qt's translations for `locale` into `application`;
// false when there are none for it (English, or the package missing), and
// Qt then speaks English.
bool installQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace desktop
