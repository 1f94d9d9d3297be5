// Numbered backups, as GNU tools name them: before a file with contents is
// emptied, its contents are kept as "NAME.~N~", N one more than the highest
// number already taken (1 for the first), so no earlier backup is ever
// overwritten.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The backup name of `path` with number `number`: "out.txt.~3~".
std::string numberedBackupName(const std::string& path, unsigned long number);

// The next free number for a backup of `path`: one more than the highest N
// of an existing "NAME.~N~" beside it, 1 when there is none.
unsigned long nextBackupNumber(const std::string& path);

// When the open file `fd` (the file at `path`) is a regular file with
// contents: copies them to the next free numbered backup name beside it,
// forced to the disk with the folder's entry, and returns that name (the
// path with its suffix). A file that is empty, or not a regular file, needs
// no backup: nothing is returned. Throws UserError, naming the file and the
// backup, when the copy cannot be made whole; no partial backup is left.
std::optional<std::string> keepNumberedBackup(int fd, const std::string& path);

}  // namespace platform
