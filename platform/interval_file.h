// The interval file "out.txt": emptied when the program starts, each run
// appends its series, one 23-character line and CR LF per value.
//
// The file is opened for appending, so that a file another program empties
// or shortens meanwhile gets the next lines at its new end, never after a
// hole. A FIFO or socket is refused: a run's lines could not be taken back
// from it when the run fails.
//
// Two advisory locks, both byte-range locks of the open file (not of the
// process, so that they do not mix with the locks of other threads):
// - the program's lock, on the byte at kProgramLockOffset, held for as long
//   as the file is open, so that a second program on the same file refuses
//   to start before it empties anything;
// - the runs' lock, on the bytes before it: taken exclusively while the
//   file is emptied or a run's lines are appended, and shared by a reader
//   (data_file.h) for as long as it reads, so that a reader never takes
//   part of a run for a whole one. Whoever finds it taken waits, telling
//   its observer, and a request to stop ends the wait.
// While the lines are written, a signal that would end the program waits
// for them to be whole (deferWhileAppending).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/run_observer.h"
#include "platform/types.h"
#include "platform/user_error.h"

namespace platform {

// The file cannot serve as the interval file: another program holds its
// lock, or it is a FIFO or socket. The message names the file.
class IntervalFileRefused : public UserError {
 public:
  using UserError::UserError;
};

class IntervalFile {
 public:
  // Opens the file, creating it when missing, locks it and empties it; a
  // file with contents is first kept as its next numbered backup
  // (numbered_backup.h). Throws IntervalFileRefused when another program
  // holds the lock or the file is a FIFO or socket, and UserError with the
  // input/output message when it cannot be opened, or when its contents
  // cannot be kept (the file is then left as it was).
  explicit IntervalFile(const std::string& path);
  ~IntervalFile();
  IntervalFile(const IntervalFile&) = delete;
  IntervalFile& operator=(const IntervalFile&) = delete;

  // Appends series[1..count] and forces the lines to the disk, so that the
  // lines of a completed run survive whatever happens to the program later.
  // A failed write (a full disk, the file-size limit) throws UserError
  // "E/A-Fehler %d" and removes what this call had written: the file keeps
  // exactly what it held before the call. Waits while a reader holds the
  // runs' lock, telling the observer; RunCancelled when it asks to stop
  // meanwhile (nothing is written then).
  void append(const extendedvektor& series, std::int32_t count,
              RunObserver& observer = silentObserver());
  // The same with the lines already made (appendIntervalLines for
  // series[1..count]), in pieces one after the other: writes and forces
  // them as append does, whole or not at all.
  void appendLines(const std::vector<std::string>& pieces,
                   RunObserver& observer = silentObserver());

  // The name under which the file's earlier contents were kept, if it had any.
  const std::optional<std::string>& backup() const { return backup_; }

  // Bytes this program has appended and kept: always a whole number of
  // lines.
  std::uint64_t size() const { return size_; }

  static constexpr int kLineBytes = 25;

 private:
  // Appends one run's lines, which `produce` hands in pieces to the
  // function it is given, and forces them to the disk; on a failure the file
  // is cut back to where the run began.
  template <class Produce>
  void appendRun(Produce&& produce, RunObserver& observer);
  void writeAll(const char* data, std::size_t length, std::uint64_t runStart);
  void discardFrom(std::uint64_t runStart);
  std::uint64_t end() const;

  int fd_ = -1;
  std::string path_;
  bool regular_ = true;  // a regular file, which can be cut back
  std::uint64_t size_ = 0;
  std::optional<std::string> backup_;
};

// Where the program's lock lies; the runs' lock covers the bytes before it
// (far beyond any interval file's end).
inline constexpr std::int64_t kProgramLockOffset = std::int64_t{1} << 62;

// Takes the runs' lock of the file open as `fd` (type F_RDLCK: shared, for
// a reader; F_WRLCK: exclusive) or gives it back (F_UNLCK), without waiting.
// Returns 0; EAGAIN when another open file holds a lock in the way; or the
// error of a file or file system without such locks.
int lockRuns(int fd, short type);

// For a handler of a signal that would end the program: true while a run's
// lines are being appended (or the file is emptied), and the handler should
// then return at once; the signal is raised again once the lines are whole.
// Safe in a signal handler.
bool deferWhileAppending(int signal);

// Appends the lines of series[first..last] to `text`: each value in 23
// characters and CR LF, as the interval file holds them.
void appendIntervalLines(std::string& text, const extendedvektor& series, std::int32_t first,
                         std::int32_t last);

}  // namespace platform
