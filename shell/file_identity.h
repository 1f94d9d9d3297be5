// Whether two paths name the same file, by the file's identity rather than
// its spelling: symbolic links are followed, hard links and relative paths
// compare equal. A file that does not exist yet is identified by its folder
// and its name in it. And where a path that the program writes leads.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/headless_settings.h"

namespace shell {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // for a file that does not exist: its name in the folder (device, inode)

  bool operator==(const FileIdentity&) const = default;
};

// Where a path leads when the program writes it.
struct PathTarget {
  // The path with its symbolic links followed as far as they lead (a link
  // to a missing file gives the missing file's path).
  std::string path;
  // The path names one of the program's own open descriptors: "-" is
  // standard output, and /dev/stdout, /dev/stderr, /dev/fd/N and
  // /proc/self/fd/N lead to descriptor N. Such a path is written through
  // the descriptor, as a shell does, never opened anew.
  std::optional<int> descriptor;
  // EACCES when a link lies in a sticky folder that everyone may write
  // (such as /tmp) and belongs neither to the user nor to the folder's
  // owner: the kernel's rule for protected symbolic links, which another
  // user's link there must not get round; 0 otherwise. `path` is then the
  // link itself.
  int refused = 0;
};

// Follows the links of a path the program writes to ("-" included).
PathTarget outputTarget(const std::string& path);

// The path with its symbolic links followed as far as they lead (no "-").
std::string followLinks(const std::string& path);

// None when neither the file nor its folder exists.
std::optional<FileIdentity> identityOf(const std::string& path);

// What is wrong when an output names one of the data files (the files the
// program reads or appends to) or another output; nothing when each output
// is a file of its own. Outputs that are streams (a pipe, a terminal, a
// device) take part only where they lead to a regular file.
std::optional<std::string> outputConflict(const std::vector<OutputFile>& outputs,
                                          const std::vector<std::string>& dataFiles);

}  // namespace shell
