/*
 * Builds the title and the rich text of the about box from the program's description. Texts put
 * into the HTML are escaped, so that a "<" or "&" in a name or caption shows as itself; the title
 * is left unescaped.
 */
#include "desktop/program_help.h"

#include "shell/version.h"

namespace desktop {

QString aboutTitle(const shell::ProgramDescription& program) {
  return "Über " + QString::fromStdString(program.name);
}

QString aboutText(const shell::ProgramDescription& program, const QString& caption) {
  QString text = "<p><b>" + QString::fromStdString(program.name).toHtmlEscaped() + "</b> " +
                 QString(shell::projectVersion()).toHtmlEscaped() + "</p>";
  text += "<p>" + caption.toHtmlEscaped() + "</p>";
  text += "<p>Copyright " + QString(kCopyright).toHtmlEscaped() + "</p>";
  text += "<p>Lizenz: " + QString(kLicence).toHtmlEscaped() + "</p>";
  text += "<p>Verwendete Bibliotheken:</p><ul>";
  // qVersion() reports the Qt library loaded at run time, not the one compiled against.
  text += "<li>Qt " + QString(qVersion()) + " (GNU Lesser General Public License v3, LGPLv3)</li>";
  for (const std::string& library : program.libraries)
    text += "<li>" + QString::fromStdString(library).toHtmlEscaped() + "</li>";
  text += "</ul>";
  return text;
}

}  // namespace desktop
