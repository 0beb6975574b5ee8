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

    // Reads one line of at most 2047 characters (its line break not
    // counted). On failure prints the read-error line and closes the file:
    // its error text is that of the failed read, or of error number 0 when
    // the file simply ends. A longer line is an error of its own, never read
    // in pieces. The line number is printed with "%hu" or, for the parameter
    // files, "%d".
    bool read(unsigned line, bool line_as_int = false);

    // As read, but the end of the file is not a failure: it returns true
    // with ended set and prints nothing.
    bool read_or_end(unsigned line);
    bool ended = false;

    // Prints the wrong-format line and the offending line.
    void wrong_format(int count, unsigned line, bool blank_before_break = true) const;

    // An integer field whose value does not fit its target, or that the
    // model would use as an index outside its table: prints the out-of-range
    // line with the value as written.
    void out_of_range(unsigned line, int column, long value) const;

    // True when the converted value fits [low, high]; otherwise prints the
    // out-of-range line.
    bool in_range(long value, long low, long high, unsigned line, int column) const;

    void close();

private:
    enum class Got { line, end, error, too_long };
    Got next_line();
    void too_long(unsigned line, bool line_as_int);
};
