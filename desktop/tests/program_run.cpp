/*
 * Starts a program with posix_spawn, waits for its end and returns its exit status with what it
 * wrote. Output goes to two files in the given directory rather than to pipes, so a talkative
 * program cannot block on a full pipe while this process waits. The files are read back only after
 * waitpid, when their content is complete.
 */
#include "desktop/tests/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace desktop::testing {

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {
// Copies the process's environment without three locale variables, then appends the caller's.
// Dropping them first keeps a name such as LANG from appearing twice.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& locale) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "LC_ALL" && name != "LC_NUMERIC" && name != "LANG") entries.push_back(entry);
  }
  for (const auto& [name, value] : locale) entries.push_back(name + "=" + value);
  return entries;
}
}  // namespace

Completed runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const QTemporaryDir& directory, const std::map<std::string, std::string>& locale) {
  const std::string out = directory.filePath("stdout.txt").toStdString();
  const std::string err = directory.filePath("stderr.txt").toStdString();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().toStdString().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> argumentTexts = {program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of argumentTexts, so that vector must stay unchanged until
  // posix_spawn has returned; the same holds for environmentTexts below.
  for (std::string& a : argumentTexts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts = environmentWith(locale);
  std::vector<char*> envp;
  for (std::string& e : environmentTexts) envp.push_back(e.data());
  envp.push_back(nullptr);

  Completed completed;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of a process. The result then keeps status -1 and
  // empty texts, and there is no child to wait for.
  if (spawned != 0) return completed;
  int status = 0;
  waitpid(pid, &status, 0);
  completed.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  completed.out = contentOf(out);
  completed.err = contentOf(err);
  return completed;
}

}  // namespace desktop::testing
