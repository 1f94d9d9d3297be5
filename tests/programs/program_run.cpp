/*
 * Starts a program as a child process with posix_spawn and collects its exit status and output for
 * the tests. The child's standard output and error go to stdout.txt and stderr.txt in the test's
 * folder, so it cannot block on a full pipe, and they are read once it has ended. `ended_` guards
 * the process id: after waitpid has collected the child, the id may belong to another process and
 * must not be signalled or waited for.
 */
#include "tests/programs/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace programs::testing {

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& locale) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited values must go, as an LC_ALL from the caller would override a LANG under test.
    if (name != "LC_ALL" && name != "LC_NUMERIC" && name != "LANG") entries.push_back(entry);
  }
  for (const auto& [name, value] : locale) entries.push_back(name + "=" + value);
  return entries;
}
}  // namespace

StartedProgram::StartedProgram(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const QTemporaryDir& directory,
                               const std::map<std::string, std::string>& locale)
    : outPath_(directory.filePath("stdout.txt").toStdString()),
      errPath_(directory.filePath("stderr.txt").toStdString()) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().toStdString().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);

  std::vector<std::string> argumentTexts = {program};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into argumentTexts, which therefore must not change or go away before
  // posix_spawn returns.
  for (std::string& a : argumentTexts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentTexts = environmentWith(locale);
  std::vector<char*> envp;
  for (std::string& e : environmentTexts) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = 0;
    // Counts as ended with status -1, so that no later call signals process id 0, which would mean
    // the tests' own process group.
    ended_ = true;
  }
}

StartedProgram::~StartedProgram() {
  if (ended_) return;
  ::kill(pid_, SIGKILL);
  int waitStatus = 0;
  // Collects the killed child, which would otherwise stay as a zombie.
  waitpid(pid_, &waitStatus, 0);
}

void StartedProgram::ended(int waitStatus) {
  ended_ = true;
  status_ = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

bool StartedProgram::running() {
  if (ended_) return false;
  int waitStatus = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, and its id once, when it has
  // ended.
  if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) ended(waitStatus);
  return !ended_;
}

void StartedProgram::signal(int number) {
  if (!ended_) ::kill(pid_, number);
}

// May be called again: the stored status is returned and the files are read anew.
Completed StartedProgram::wait() {
  if (!ended_) {
    int waitStatus = 0;
    waitpid(pid_, &waitStatus, 0);
    ended(waitStatus);
  }
  return {status_, contentOf(outPath_), contentOf(errPath_)};
}

Completed runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const QTemporaryDir& directory,
                     const std::map<std::string, std::string>& locale) {
  return StartedProgram(program, arguments, directory, locale).wait();
}

}  // namespace programs::testing
