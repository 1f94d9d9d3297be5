/*
 * Joins a program's name and the build's PROJECT_VERSION into one line.
 */
#include "shell/version.h"

namespace shell {

const char* projectVersion() {
  return PROJECT_VERSION;
}

std::string versionText(std::string_view program) {
  return std::string(program) + " " + projectVersion() + "\n";
}

}  // namespace shell
