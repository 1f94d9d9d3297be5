// The project's version, as the build gives it, for --version and the
// window's "Über ..." text.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The project's version, "1.0.0".
const char* projectVersion();

// "NAME VERSION\n", e.g. "gasrun 1.0.0\n".
std::string versionText(std::string_view program);

}  // namespace shell
