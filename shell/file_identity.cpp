/*
 * Finds out whether output paths would write over a data file or over each other, however the
 * paths are spelled. follow walks symbolic links to a PathTarget, which is either a path or one of
 * the process's own descriptors. identityOfTarget turns that into device, inode and, for a file
 * that does not exist yet, its name in the folder. outputConflict compares these identities and
 * leaves out streams, while outputTarget, followLinks and identityOf offer the single steps to
 * callers.
 */
#include "shell/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace shell {

namespace {

// Links deeper than this are left as they stand (the system's own limit is
// 40).
constexpr int kLinkLimit = 40;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // A bare name lies in the current folder, and "/x" in the root, where cutting at the slash would
  // leave an empty path.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool allDigits(const std::string& text) {
  // A path ending in a slash has an empty name, which must not pass as a number.
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// N, when the path is the entry N of this program's descriptor folder
// (/proc/PID/fd, reached as /proc/self/fd, /dev/fd or /proc/thread-self/fd).
std::optional<int> ownDescriptor(const std::string& path) {
  const std::string name = nameOf(path);
  // Nine digits stay below the largest 32-bit int, so stoi at the end cannot overflow.
  if (!allDigits(name) || name.size() > 9) return std::nullopt;
  // Resolves the folder only: resolving the whole path would follow the entry to the open file and
  // lose the number. realpath allocates the result, hence the free.
  char* resolved = ::realpath(folderOf(path).c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  const std::string folder(resolved);
  std::free(resolved);
  const std::string process = "/proc/" + std::to_string(::getpid());
  bool own = folder == process + "/fd";
  const std::string task = process + "/task/";
  // Matches /proc/PID/task/TID/fd. The 3 is the length of "/fd", and the size test leaves at least
  // one character for TID, so the length passed to substr cannot wrap below zero.
  if (!own && folder.rfind(task, 0) == 0 && folder.size() > task.size() + 3 &&
      folder.compare(folder.size() - 3, 3, "/fd") == 0)
    own = allDigits(folder.substr(task.size(), folder.size() - 3 - task.size()));
  if (!own) return std::nullopt;
  return std::stoi(name);
}

// The kernel's rule for protected symbolic links: in a sticky folder that
// everyone may write, a link is followed only when it belongs to the one
// who follows it or to the folder's owner.
bool protectedLink(const std::string& link, const struct stat& linkStatus) {
  struct stat folder {};
  if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != folder.st_uid;
}

PathTarget follow(const std::string& path) {
  PathTarget target{path, std::nullopt, 0};
  for (int depth = 0; depth < kLinkLimit; ++depth) {
    // Asked before lstat on every step, because a descriptor entry is itself a link: on Linux
    // /dev/stdout leads to /proc/self/fd/1 and stops here as descriptor 1.
    target.descriptor = ownDescriptor(target.path);
    if (target.descriptor) return target;
    struct stat status {};
    // A missing path ends the walk too, so a link to a file not yet created gives that file's
    // path.
    if (::lstat(target.path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    if (protectedLink(target.path, status)) {
      target.refused = EACCES;
      return target;
    }
    // Links under /proc can report a size of 0, so 256 is assumed then. readlink writes no
    // terminator; its length sets the final size.
    std::string next(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
    const ssize_t length = ::readlink(target.path.c_str(), next.data(), next.size());
    if (length <= 0) return target;
    next.resize(static_cast<std::size_t>(length));
    // A relative link counts from the folder it lies in: "a/b" pointing to "c" becomes "a/c".
    target.path = next.front() == '/' ? next : folderOf(target.path) + "/" + next;
  }
  return target;
}

std::optional<FileIdentity> identityOfTarget(const PathTarget& target) {
  struct stat status {};
  if (target.descriptor) {
    if (::fstat(*target.descriptor, &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, {}};
  }
  if (::stat(target.path.c_str(), &status) == 0)
    return FileIdentity{status.st_dev, status.st_ino, {}};
  // The file does not exist yet, so its folder and name stand for it; "out/x" and "./out/x" thus
  // compare equal.
  if (::stat(folderOf(target.path).c_str(), &status) == 0)
    return FileIdentity{status.st_dev, status.st_ino, nameOf(target.path)};
  return std::nullopt;
}

// A stream that is no regular file: writing it twice, or writing it beside
// a data file, destroys nothing.
bool isStream(const PathTarget& target) {
  struct stat status {};
  const int found = target.descriptor ? ::fstat(*target.descriptor, &status)
                                      : ::stat(target.path.c_str(), &status);
  // A path that cannot be examined is no stream, so it stays in the comparison.
  return found == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace

PathTarget outputTarget(const std::string& path) {
  // Standard output is compared by its descriptor, so a redirection into a data file is noticed.
  if (path == "-") return {path, STDOUT_FILENO, 0};
  return follow(path);
}

std::string followLinks(const std::string& path) {
  return follow(path).path;
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  return identityOfTarget(follow(path));
}

std::optional<std::string> outputConflict(const std::vector<OutputFile>& outputs,
                                          const std::vector<std::string>& dataFiles) {
  std::vector<std::optional<FileIdentity>> data;
  data.reserve(dataFiles.size());
  for (const std::string& path : dataFiles) data.push_back(identityOf(path));
  // Entry i of both lists belongs to outputs[i], so each pass must add to both, for streams too.
  std::vector<std::optional<FileIdentity>> earlier;
  std::vector<bool> earlierStream;
  for (const OutputFile& output : outputs) {
    const std::string option = outputOption(output.kind).name;
    const PathTarget target = outputTarget(output.path);
    const bool stream = isStream(target);
    const std::optional<FileIdentity> identity = identityOfTarget(target);
    // Paths whose folder does not exist cannot be compared; equal spellings
    // still name one file.
    const auto same = [&](const std::optional<FileIdentity>& other, const std::string& otherPath) {
      return identity && other ? *identity == *other : output.path == otherPath;
    };
    // A stream skips the data files altogether.
    for (std::size_t i = 0; i < dataFiles.size() && !stream; ++i)
      if (same(data[i], dataFiles[i]))
        return option + " '" + output.path + "' names the data file '" + dataFiles[i] + "'";
    // A clash needs two outputs that are both no streams; two outputs to one terminal pass.
    for (std::size_t i = 0; i < earlier.size(); ++i)
      if (!stream && !earlierStream[i] && same(earlier[i], outputs[i].path))
        return option + " '" + output.path + "' names the same file as " +
               outputOption(outputs[i].kind).name + " '" + outputs[i].path + "'";
    earlier.push_back(identity);
    earlierStream.push_back(stream);
  }
  return std::nullopt;
}

}  // namespace shell
