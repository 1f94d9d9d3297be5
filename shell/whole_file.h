// An output file written completely or not at all. The bytes go to a
// temporary file beside the target, made only when the output is written,
// forced to the disk and then renamed into place, so that a failed write (a
// full disk, the file-size limit) or a killed program never leaves a
// truncated file under the target's name; an existing target keeps its old
// content until then. Names are taken byte for byte.
//
// - Streams are written as streams, never renamed over: "-" (standard
//   output), /dev/stdout, /dev/stderr and /dev/fd/N through the program's
//   own descriptor (so that `--report /dev/stdout >> log` appends to the
//   log), and an existing target that is no regular file (a pipe, a
//   terminal, a device such as /dev/null) opened and written in place.
// - Symbolic links are followed: the file they lead to is replaced, the link
//   stays; but a link in a sticky folder that everyone may write (/tmp)
//   that belongs neither to the user nor to the folder's owner is refused,
//   as the kernel's rule for protected links does.
// - An existing file that the user may not write (write-protected, as the
//   shell's `>` refuses it) is refused, and so is a folder that cannot take
//   a new file.
// - The temporary file is named .NAME.XXXXXX.gasrun-rankstep.tmp and locked
//   while it exists; a signal that ends the program removes it
//   (termination_signals.h), and writing an output removes the stale ones
//   of this user in its folder, those whose writer is gone (SIGKILL, a
//   crash): their lock is free.
#pragma once

#include <string>
#include <string_view>

#include "shell/file_identity.h"

namespace shell {

class WholeFile {
 public:
  // Finds where the path leads and whether it can be written, creating and
  // opening nothing. ok() tells whether it can, problem() why not.
  explicit WholeFile(std::string path);

  bool ok() const { return problem_.empty(); }
  // "cannot write 'PATH': REASON"; empty while nothing went wrong.
  const std::string& problem() const { return problem_; }
  // The system's reason alone ("No space left on device"); empty while
  // nothing went wrong.
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }

  // Writes `bytes` as the file's whole content and puts it in place (a
  // stream: writes them to it). Returns false (and sets problem()) when any
  // step fails; a regular target is then as it was.
  bool commit(std::string_view bytes);

  // The ending of the temporary files' names.
  static constexpr std::string_view kTemporaryEnding = ".gasrun-rankstep.tmp";

 private:
  // Where the path leads now and whether it can be written; 0 or the
  // reason's error number.
  int check();
  bool commitStream(std::string_view bytes);
  bool commitRegular(std::string_view bytes);
  bool fail(int error);

  std::string path_;  // as given
  PathTarget target_;
  bool stream_ = false;
  std::string problem_;
  std::string reason_;
};

// Removes the temporary files of WholeFile in `folder` that belong to this
// user and whose writer is gone. Returns how many went.
int removeStaleTemporaries(const std::string& folder);

}  // namespace shell
