#include "shell/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "shell/termination_signals.h"

namespace shell {

namespace {

// A new temporary file that a cleaner took between its creation and its
// lock is made again under another name; this many times at most.
constexpr int kCreateAttempts = 8;
constexpr std::size_t kRandomPart = 6;  // the XXXXXX of mkostemps

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The target's folder with a slash, or nothing for a name alone.
std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isTemporaryName(std::string_view name) {
  const std::string_view ending = WholeFile::kTemporaryEnding;
  return name.size() > 1 + 1 + kRandomPart + ending.size() && name.front() == '.' &&
         name.substr(name.size() - ending.size()) == ending &&
         name[name.size() - ending.size() - kRandomPart - 1] == '.';
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor over without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A temporary file beside the target, created and locked: its lock tells
// a cleaner that its writer lives.
struct Temporary {
  std::string path;
  Descriptor file;
};

// Creates the temporary file for `target`, locked. Nothing (and errno) when
// it cannot be made.
std::optional<Temporary> createTemporary(const std::string& target) {
  // The name keeps within the file system's 255 bytes.
  const std::string name = nameOf(target);
  const std::size_t room =
      NAME_MAX - 2 - kRandomPart - WholeFile::kTemporaryEnding.size();  // the two dots
  const std::string pattern = folderPrefix(target) + "." + name.substr(0, room) + "." +
                              std::string(kRandomPart, 'X') +
                              std::string(WholeFile::kTemporaryEnding);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    Temporary temporary{pattern, Descriptor()};
    temporary.file.reset(::mkostemps(
        temporary.path.data(), static_cast<int>(WholeFile::kTemporaryEnding.size()), O_CLOEXEC));
    if (temporary.file.get() < 0) return std::nullopt;
    if (::flock(temporary.file.get(), LOCK_EX | LOCK_NB) != 0) {
      // A file system without locks: the file stays unlocked, and no
      // cleaner can take it for a stale one.
      if (errno != EWOULDBLOCK) return temporary;
      // A cleaner holds it and is about to remove it.
      continue;
    }
    struct stat opened {
    }, named{};
    if (::fstat(temporary.file.get(), &opened) == 0 &&
        ::lstat(temporary.path.c_str(), &named) == 0 && sameFile(opened, named))
      return temporary;
    // A cleaner removed it before the lock was taken.
  }
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace

int removeStaleTemporaries(const std::string& folder) {
  const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return 0;
  DIR* entries = ::fdopendir(::dup(directory.get()));
  if (entries == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const char* name = entry->d_name;
    if (!isTemporaryName(name)) continue;
    struct stat named {};
    if (::fstatat(directory.get(), name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
      continue;
    const Descriptor file(
        ::openat(directory.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    // A writer that lives holds the lock; a file system without locks
    // leaves every such file alone.
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(file.get(), &opened) != 0 || !sameFile(opened, named))
      continue;
    if (::unlinkat(directory.get(), name, 0) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

WholeFile::WholeFile(std::string path) : path_(std::move(path)) {
  if (const int error = check()) fail(error);
}

int WholeFile::check() {
  target_ = outputTarget(path_);
  stream_ = false;
  if (target_.refused != 0) return target_.refused;
  if (target_.descriptor) {
    stream_ = true;
    const int flags = ::fcntl(*target_.descriptor, F_GETFL);
    if (flags < 0) return errno;
    return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
  }
  struct stat status {};
  if (::stat(target_.path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    stream_ = !S_ISREG(status.st_mode);
    // What the shell's `>` checks: may this user write the file? A
    // write-protected file is not replaced behind the user's back.
    if (::faccessat(AT_FDCWD, target_.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (stream_) return 0;
  } else if (errno != ENOENT) {
    return errno;
  }
  // The temporary file and the rename need a folder that takes new files.
  if (::faccessat(AT_FDCWD, folderOf(target_.path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return errno;
  return 0;
}

bool WholeFile::fail(int error) {
  reason_ = std::strerror(error);
  problem_ = "cannot write '" + path_ + "': " + reason_;
  return false;
}

bool WholeFile::commit(std::string_view bytes) {
  if (!ok()) return false;
  // The file may have changed since the check (made write-protected,
  // replaced by a link).
  if (const int error = check()) return fail(error);
  return stream_ ? commitStream(bytes) : commitRegular(bytes);
}

bool WholeFile::commitStream(std::string_view bytes) {
  if (target_.descriptor) {
    if (!writeAll(*target_.descriptor, bytes)) return fail(errno);
    return true;
  }
  // A FIFO waits here for its reader, as the shell's `>` does.
  Descriptor stream(::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (stream.get() < 0 || !writeAll(stream.get(), bytes)) return fail(errno);
  if (::close(stream.release()) != 0 && errno != EINTR) return fail(errno);
  return true;
}

bool WholeFile::commitRegular(std::string_view bytes) {
  removeStaleTemporaries(folderOf(target_.path));
  std::optional<Temporary> temporary = createTemporary(target_.path);
  if (!temporary) return fail(errno);
  RemovedOnSignal onSignal(temporary->path);
  const auto discard = [&](int error) {
    ::unlink(temporary->path.c_str());
    return fail(error);
  };

  struct stat status {};
  const bool replaces = ::stat(target_.path.c_str(), &status) == 0;
  ::fchmod(temporary->file.get(), replaces ? (status.st_mode & 07777) : newFileMode());
  if (!writeAll(temporary->file.get(), bytes) || ::fsync(temporary->file.get()) != 0)
    return discard(errno);
  // The lock stays with a second descriptor of the same open file until the
  // rename; closing the first reports what a network file system could not
  // write.
  const Descriptor lock(::dup(temporary->file.get()));
  if (::close(temporary->file.release()) != 0 && errno != EINTR) return discard(errno);
  if (::rename(temporary->path.c_str(), target_.path.c_str()) != 0) return discard(errno);
  onSignal.release();
  return true;
}

}  // namespace shell
