// The lines of a draw log's text, for the drawing tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace gasrun::testing {

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace gasrun::testing
