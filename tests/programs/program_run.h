// Starting a built program as scripts start it: in a directory, with its
// own locale variables, standard output and error captured.
#pragma once

#include <sys/types.h>

#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace programs::testing {

struct Completed {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// A program started and left to run, for tests that act on it while it
// runs. The environment is this process's without LC_ALL, LC_NUMERIC and
// LANG, plus `locale`. A program still running when this ends is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const QTemporaryDir& directory,
                 const std::map<std::string, std::string>& locale = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // False once the program has ended (or could not be started).
  bool running();
  void signal(int number);
  // Waits for the program's end.
  Completed wait();

 private:
  void ended(int waitStatus);

  pid_t pid_ = 0;
  bool ended_ = false;
  int status_ = -1;
  std::string outPath_;
  std::string errPath_;
};

// Runs `program` with `arguments` in `directory` to its end.
Completed runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const QTemporaryDir& directory,
                     const std::map<std::string, std::string>& locale = {});

std::string contentOf(const std::string& path);
std::vector<std::string> linesOf(const std::string& text);

}  // namespace programs::testing
