// Whether two paths name the same file, by the file's identity rather than
// its spelling: symbolic links are followed, hard links and relative paths
// compare equal. A file that does not exist yet is identified by its folder
// and its name in it.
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

// The path with its symbolic links followed as far as they lead (a link to
// a missing file gives the missing file's path).
std::string followLinks(const std::string& path);

// None when neither the file nor its folder exists.
std::optional<FileIdentity> identityOf(const std::string& path);

// What is wrong when an output names one of the data files (the files the
// program reads or appends to) or another output; nothing when each output
// is a file of its own.
std::optional<std::string> outputConflict(const std::vector<OutputFile>& outputs,
                                          const std::vector<std::string>& dataFiles);

}  // namespace shell
