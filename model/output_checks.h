// Write failures of the output file and of standard output: a run whose
// output is lost ends with a message on standard error, naming the file and
// the error, and status 255.
#pragma once

#include <cstdio>

// Flushes standard output; a failure is kept, with its error number, for
// the check at exit.
void flush_standard_output();

// The status for main to return: `status`, or 255 after the message when
// standard output could not be written in full.
int checked_exit_status(int status);

// Flushes and closes an output file after its writes. On a failure of any
// of them prints the message and returns false; `earlier_error` is the error
// number of a failed write reported before, if known.
bool close_output_file(FILE* file, const char* name, int earlier_error = 0);

// Writes `size` bytes of whole lines to an unbuffered output file, in one
// write where it can. When they cannot all be written, cuts the file back to
// where it stood before (the end of its last whole line) and returns the
// error number; 0 when all went out. The cut-back is tried once: a file that
// cannot seek (a pipe, a device), or one whose truncation fails in turn,
// keeps what the failed write left, possibly part of a line. The program
// then ends with status 255 all the same, which is what tells a caller that
// the file is not to be read.
int write_whole_lines(FILE* file, const char* text, size_t size);

// The message for an output file that could not be written.
void report_write_failure(const char* name, int error);
