// Starting a built program as scripts start it: in a directory, with its
// own locale variables, standard output and error captured.
#pragma once

#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace desktop::testing {

struct Completed {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `directory`. The environment is this
// process's without LC_ALL, LC_NUMERIC and LANG, plus `locale`.
Completed runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const QTemporaryDir& directory,
                     const std::map<std::string, std::string>& locale = {});

std::string contentOf(const std::string& path);
std::vector<std::string> linesOf(const std::string& text);

}  // namespace desktop::testing
