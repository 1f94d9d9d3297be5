// What a program sets up before it opens any file.
#pragma once

namespace shell {

// - A standard descriptor (input, output, error) that was closed at start
//   is opened on /dev/null, so that no file the program opens later takes
//   descriptor 0, 1 or 2 and receives what is meant for standard output or
//   error.
// - SIGPIPE is ignored: a reader of standard output or error that went away
//   costs the messages, not the program and its outputs.
// - SIGXFSZ is ignored: a write beyond the file-size limit fails with EFBIG,
//   which the writer reports as its input/output error, instead of the
//   signal ending the program half-way through a line.
void prepareProcess();

}  // namespace shell
