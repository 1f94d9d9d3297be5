// What "Über ..." shows: the program, its version, copyright and licence,
// and the libraries it is built on with theirs.
#pragma once

#include <QString>

#include "shell/program_description.h"

namespace desktop {

// The program's copyright and licence, as the package's copyright file
// gives them.
inline constexpr const char* kCopyright = "© 2026 the gasrun and rankstep developers";
inline constexpr const char* kLicence =
    "Die Entwickler haben noch keine öffentliche Lizenz gewählt; bis dahin ist außer der "
    "Benutzung der installierten Programme kein Recht eingeräumt (alle Rechte vorbehalten).";

// "Über NAME"
QString aboutTitle(const shell::ProgramDescription& program);
// The name and version, what the program does (the window's caption), the
// copyright and licence, and the libraries it is built on with their
// licences, Qt first (rich text).
QString aboutText(const shell::ProgramDescription& program, const QString& caption);

}  // namespace desktop
