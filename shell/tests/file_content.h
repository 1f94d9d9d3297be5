// A file's bytes and a text's lines, for the tests' expectations.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shell::testing {

inline std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace shell::testing
