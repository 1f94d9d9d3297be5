// An output file written completely or not at all. The bytes go to a
// temporary file beside the target, which is forced to the disk and then
// renamed into place, so that a failed write (a full disk, the file-size
// limit) or a killed program never leaves a truncated file under the
// target's name; an existing target keeps its old content until then. A
// target that exists and is no regular file (a device such as /dev/null,
// a FIFO) is written directly. Symbolic links are followed: the file they
// lead to is replaced, the link stays. Names are taken byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace shell {

class WholeFile {
 public:
  // Prepares the target: creates the temporary file (or opens the device).
  // ok() tells whether that worked, problem() what went wrong.
  explicit WholeFile(std::string path);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool ok() const { return problem_.empty(); }
  // "cannot write 'PATH': REASON"; empty while nothing went wrong.
  const std::string& problem() const { return problem_; }
  // The system's reason alone ("No space left on device"); empty while
  // nothing went wrong.
  const std::string& reason() const { return reason_; }
  const std::string& path() const { return path_; }

  // Writes `bytes` as the file's whole content and puts it in place.
  // Returns false (and sets problem()) when any step fails; the target is
  // then as it was.
  bool commit(std::string_view bytes);

 private:
  void fail(int error);

  std::string path_;    // as given
  std::string target_;  // with its links followed
  std::string temporary_;
  int fd_ = -1;
  bool direct_ = false;  // a device or FIFO, written in place
  std::string problem_;
  std::string reason_;
};

}  // namespace shell
