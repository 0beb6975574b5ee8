// Line-by-line reading of the input files into the 2048-byte line buffer,
// with the messages every loader shares.
#pragma once

#include <cstdint>
#include <cstdio>

struct LineReader {
    FILE* file = nullptr;
    const char* name = nullptr;
    char line_buffer[2048];

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader() { close(); }

    // Opens the file for reading; on failure prints open_failure_format
    // (which takes the file name) on standard output.
    bool open(const char* file_name, const char* open_failure_format);

    // Reads one line (at most 2047 characters; a longer line comes in
    // pieces). On failure prints the read-error line with the platform's text
    // for the current error number and closes the file. The line number is
    // printed with "%hu" or, for the parameter files, "%d".
    bool read(unsigned line, bool line_as_int = false);

    // Prints the wrong-format line and the offending line.
    void wrong_format(int count, unsigned line, bool blank_before_break = true) const;

    void close();
};
