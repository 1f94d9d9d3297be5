#include "shell/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

namespace {

// Links deeper than this are left as they stand (the system's own limit is
// 40).
constexpr int kLinkLimit = 40;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kLinkLimit; ++depth) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1,
                       '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  return current;
}

std::optional<FileIdentity> identityOf(const std::string& path) {
  const std::string file = followLinks(path);
  struct stat status {};
  if (::stat(file.c_str(), &status) == 0) return FileIdentity{status.st_dev, status.st_ino, {}};
  if (::stat(folderOf(file).c_str(), &status) == 0)
    return FileIdentity{status.st_dev, status.st_ino, nameOf(file)};
  return std::nullopt;
}

std::optional<std::string> outputConflict(const std::vector<OutputFile>& outputs,
                                          const std::vector<std::string>& dataFiles) {
  std::vector<std::optional<FileIdentity>> data;
  for (const std::string& path : dataFiles) data.push_back(identityOf(path));
  std::vector<std::optional<FileIdentity>> earlier;
  for (const OutputFile& output : outputs) {
    const std::optional<FileIdentity> identity = identityOf(output.path);
    // Paths whose folder does not exist cannot be compared; equal spellings
    // still name one file.
    const auto same = [&](const std::optional<FileIdentity>& other, const std::string& otherPath) {
      return identity && other ? *identity == *other : output.path == otherPath;
    };
    for (std::size_t i = 0; i < dataFiles.size(); ++i)
      if (same(data[i], dataFiles[i]))
        return output.option + " '" + output.path + "' names the data file '" + dataFiles[i] + "'";
    for (std::size_t i = 0; i < earlier.size(); ++i)
      if (same(earlier[i], outputs[i].path))
        return output.option + " '" + output.path + "' names the same file as " +
               outputs[i].option + " '" + outputs[i].path + "'";
    earlier.push_back(identity);
  }
  return std::nullopt;
}

}  // namespace shell
