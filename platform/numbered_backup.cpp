#include "platform/numbered_backup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/user_error.h"

namespace platform {

namespace {

// The folder part of a path ("." without one) and the file's name in it.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// N of "NAME.~N~", or 0 for any other name.
unsigned long backupNumber(const std::string& entry, const std::string& name) {
  const std::string prefix = name + ".~";
  if (entry.size() < prefix.size() + 2 || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.back() != '~')
    return 0;
  const std::string digits = entry.substr(prefix.size(), entry.size() - prefix.size() - 1);
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return 0;
  unsigned long number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return number;
}

enum class KernelCopy { done, failed, unsupported };

// Copies `from` from `offset` to its end in the kernel (a reflink or an
// in-kernel copy), `offset` following; `unsupported` where the file
// systems do not allow it, with `offset` where the copy stopped.
KernelCopy copyInKernel(int from, off_t& offset, int to) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, 1 << 30, 0);
    if (copied > 0) continue;
    if (copied == 0) return KernelCopy::done;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return KernelCopy::failed;
    return KernelCopy::unsupported;
  }
}

// Writes all `size` bytes; false with errno set when a write fails (ENOSPC
// for a write that takes nothing).
bool writeAll(int to, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(to, bytes + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Copies `from` from `offset` to its end by plain reads and writes.
bool copyByReads(int from, off_t offset, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
    if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

// Copies all of `from` (from its start) to `to`; false with errno set when
// a read or write fails. In the kernel where it can; by plain reads and
// writes where it cannot.
bool copyContents(int from, int to) {
  off_t offset = 0;
  switch (copyInKernel(from, offset, to)) {
    case KernelCopy::done:
      return true;
    case KernelCopy::failed:
      return false;
    case KernelCopy::unsupported:
      break;
  }
  return copyByReads(from, offset, to);
}

}  // namespace

std::string numberedBackupName(const std::string& path, unsigned long number) {
  return path + ".~" + std::to_string(number) + "~";
}

unsigned long nextBackupNumber(const std::string& path) {
  const auto [folder, name] = splitPath(path);
  unsigned long highest = 0;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      highest = std::max(highest, backupNumber(entry->d_name, name));
    ::closedir(dir);
  }
  return highest + 1;
}

std::optional<std::string> keepNumberedBackup(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
    return std::nullopt;
  const auto failure = [&](const std::string& backup, int error) {
    return UserError("Die Datei \"" + path + "\" enthält Ergebnisse, die vor dem Leeren als \"" +
                     backup + "\" gesichert werden sollten; das ist nicht möglich: " +
                     messages::ioError(ioErrorCode(error)) + " (" + std::strerror(error) + ")");
  };
  // Read through a descriptor of its own: `fd` may be open for writing only.
  // It must be the same file, not one put under the name meanwhile.
  const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat opened {};
  if (source >= 0 && (::fstat(source, &opened) != 0 || opened.st_dev != status.st_dev ||
                      opened.st_ino != status.st_ino)) {
    ::close(source);
    throw failure(numberedBackupName(path, nextBackupNumber(path)), EBUSY);
  }
  if (source < 0) throw failure(numberedBackupName(path, nextBackupNumber(path)), errno);
  // Another program may take a number at the same moment: the next one then.
  for (unsigned long number = nextBackupNumber(path);; ++number) {
    const std::string backup = numberedBackupName(path, number);
    const int target =
        ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    if (target < 0 && errno == EEXIST) continue;
    if (target < 0) {
      const int error = errno;
      ::close(source);
      throw failure(backup, error);
    }
    const bool copied = copyContents(source, target) && ::fsync(target) == 0;
    const int error = errno;
    ::close(target);
    ::close(source);
    if (!copied) {
      ::unlink(backup.c_str());
      throw failure(backup, error);
    }
    // The backup's name reaches the disk too, before the file is emptied.
    const int folder = ::open(splitPath(path).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      (void)::fsync(folder);
      ::close(folder);
    }
    return backup;
  }
}

}  // namespace platform
