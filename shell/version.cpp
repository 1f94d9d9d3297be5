#include "shell/version.h"

namespace shell {

std::string versionText(std::string_view program) {
  return std::string(program) + " " + PROJECT_VERSION + "\n";
}

}  // namespace shell
