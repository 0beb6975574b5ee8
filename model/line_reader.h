// Line-by-line reading of the input files into the 2048-byte line buffer,
// with the messages every loader shares, and the one loop that all the
// loaders run: a file is described by a LineFile, its lines by a scan and a
// keep step.
#pragma once

#include <cstdint>
#include <cstdio>

// What one input file looks like to the line loop, and how its messages read.
struct LineFile {
    // Printed with the file name when the file cannot be opened.
    const char* open_failure;
    // Lines read at most; a keep step may end the file earlier.
    unsigned lines;
    // Values every line must convert; another count is a wrong format.
    int columns;
    // How the scan converts the first fields, in order: 'd' a whole number
    // (%ld), 'u' an unsigned one (%lu), 'f' a float (%f); the fields past
    // the end of the string are whole numbers. It finds a field's text for
    // the out-of-range line.
    const char* fields = "";
    // Printed as it is after the wrong-format lines, or nothing.
    const char* format_hint = nullptr;
    // The read-error and too-long lines print the line number with "%d"
    // (the parameter files) rather than "%hu".
    bool line_numbers_as_int = false;
    // The wrong-format line ends in " \n" rather than "\n".
    bool blank_before_break = true;
    // The offending line follows "line[<number>]: " rather than "line: ".
    bool numbered_offending_line = true;
    // The end of the file, or a failed read, before the last line is no
    // failure: the loop stops with success and prints nothing. A line too
    // long still fails.
    bool may_end_early = false;
};

// What a keep step tells the loop after a line.
enum class LineOutcome {
    more,    // read the next line
    last,    // the file is complete with this line
    failed,  // the step printed why; the load fails
};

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

    // Prints the wrong-format line, the offending line and the file's hint.
    void wrong_format(int count, unsigned line, const LineFile& format) const;

    // An integer field whose value does not fit its target, or that the
    // model would use as an index outside its table: prints the out-of-range
    // line. It shows the field's text as the loader's scan took it (an
    // integer field ends where its whole number ends). Where that text is
    // the whole number `value` (the converted value), it prints the number,
    // so a sign or leading zeros do not show; where the conversion lost the
    // text (beyond the range of long, a fraction, not a number), the text.
    void out_of_range(unsigned line, int column, long value) const;

    // True when the converted value fits [low, high]; otherwise prints the
    // out-of-range line.
    bool in_range(long value, long low, long high, unsigned line, int column) const;

    void close();

    // The conversions of the fields, from LineFile::fields.
    const char* fields = "";

private:
    // The text of field `column` (from 1) of the line in the buffer, found
    // by converting it and the fields before it with the scan's own
    // conversions (sscanf, as in the loaders); false when the line has no
    // such field.
    bool field_text(int column, const char*& begin, const char*& end) const;

    enum class Got { line, end, error, too_long };
    Got next_line();
    void too_long(unsigned line, bool line_as_int);
};

// Reads the file line by line. For each line, scan(text, line) converts its
// values and returns how many it converted, as sscanf does; when that is the
// file's column count, keep(reader, line) checks and stores them. Returns
// true when every line was kept; on failure the reason has been printed.
template <class Scan, class Keep>
bool read_line_file(const char* file_name, const LineFile& format, Scan&& scan, Keep&& keep) {
    LineReader in;
    in.fields = format.fields;
    if (!in.open(file_name, format.open_failure)) return false;
    for (unsigned l = 0; l < format.lines; ++l) {
        if (format.may_end_early) {
            if (!in.read_or_end(l)) return false;
            if (in.ended) return true;
        } else if (!in.read(l, format.line_numbers_as_int)) {
            return false;
        }
        const int n = scan(static_cast<const char*>(in.line_buffer), l);
        if (n != format.columns) {
            in.wrong_format(n, l, format);
            return false;
        }
        switch (keep(static_cast<const LineReader&>(in), l)) {
            case LineOutcome::more: break;
            case LineOutcome::last: return true;
            case LineOutcome::failed: return false;
        }
    }
    return true;
}
