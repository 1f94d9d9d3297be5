// What "Hilfe" shows: where the guide lies and the text of "Über ...".
#pragma once

#include <QString>

#include "shell/program_description.h"

namespace desktop {

// The guide (guide.md) of a program whose executable lies in
// `executableFolder`: installed in the package's documentation folder
// beside bin/ (INSTALLED_DOC_DIR, from the build), or in the source tree's
// docs/ two levels above the build's bin/. Empty when neither exists.
QString guidePath(const QString& executableFolder);

// "Über NAME"
QString aboutTitle(const shell::ProgramDescription& program);
// The name and version, what the program does (the window's caption), and
// the libraries it is built on with their licences, Qt first (rich text).
QString aboutText(const shell::ProgramDescription& program, const QString& caption);

}  // namespace desktop
