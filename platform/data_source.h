// Reading a data file as it comes, for the readers of rankstep's series: a
// regular file, a pipe, a terminal or a device, or standard input ("-").
//
// The file is handed on in pieces as it is read, so that a reader can parse
// as it goes and end the reading at its first bad token, and a source that
// never ends (`yes 1.5 |`, /dev/urandom) cannot fill the memory. A pipe, a
// terminal or a device is waited for in steps that ask the observer whether
// to stop. A regular file is read under a shared lock on its runs
// (interval_file.h): a gasrun appending a run to it finishes the run first,
// and the reader waits, telling the observer so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/run_observer.h"

namespace platform {

// The name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// Reads the file at `path` (kStandardInput: standard input, which stays
// open) and hands each piece to `feed` in order, until the end of the file
// or until `feed` returns false. Reports the phase "Datei lesen" in bytes
// (a regular file's size as the steps) and stops with RunCancelled when the
// observer asks. Throws UserError: "Datei nicht gefunden" for a missing
// file, "E/A-Fehler %d" for other failures of the file.
void readInPieces(const std::string& path, RunObserver& observer,
                  const std::function<bool(std::string_view piece)>& feed);

// The bytes a value takes while a series is read and widened (its double,
// room for the array to grow, its extended real).
inline constexpr std::uint64_t kBytesPerValueRead = 32;

// As many values as the memory the program can still take holds while a
// series is read (and no more than a count can say).
std::uint64_t valueLimit();

// The UserError for a series that would hold more than `limit` values.
[[noreturn]] void throwTooManyValues(std::uint64_t limit);

// Takes a UTF-8 byte order mark off the start of a file read in pieces,
// however the pieces cut it: the mark is no part of the data (editors and
// spreadsheets write it), and bytes that only begin like it are handed on.
class ByteOrderMark {
 public:
  // The piece without the mark's bytes; `held` receives bytes kept back
  // from earlier pieces that turned out not to be the mark, to be fed
  // before the piece.
  std::string_view strip(std::string_view piece, std::string_view& held);
  // At the end of the file: the bytes still kept back (a file that ends
  // inside what looked like the mark).
  std::string_view rest() const;

 private:
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  std::size_t seen_ = 0;
  bool decided_ = false;
};

}  // namespace platform
