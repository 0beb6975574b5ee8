#include "model/line_reader.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool LineReader::open(const char* file_name, const char* open_failure_format) {
    name = file_name;
    file = std::fopen(file_name, "r");
    if (file == nullptr) {
        std::printf(open_failure_format, file_name);
        return false;
    }
    return true;
}

LineReader::Got LineReader::next_line() {
    // A failed read sets the error number; the end of the file leaves it 0,
    // whatever the program or its run-time left in it before.
    errno = 0;
    // fgets ends what it read with a zero: the last byte stays 1 unless the
    // line filled the buffer, even if the line itself holds zero bytes.
    char& last = line_buffer[sizeof line_buffer - 1];
    last = 1;
    if (std::fgets(line_buffer, sizeof line_buffer, file) == nullptr)
        return std::ferror(file) ? Got::error : Got::end;
    if (last != 0 || line_buffer[sizeof line_buffer - 2] == '\n') return Got::line;
    // A full buffer without a line break: the line fits only if it ends
    // here, at its line break or at the end of the file.
    const int next = std::fgetc(file);
    return next == '\n' || next == EOF ? Got::line : Got::too_long;
}

void LineReader::too_long(unsigned line, bool line_as_int) {
    if (line_as_int)
        std::printf("line too long in file %s at line [%d]\n", name, static_cast<int>(line));
    else
        std::printf("line too long in file %s at line [%hu]\n", name,
                    static_cast<unsigned short>(line));
    close();
}

bool LineReader::read(unsigned line, bool line_as_int) {
    const Got got = next_line();
    if (got == Got::line) return true;
    if (got == Got::too_long) return too_long(line, line_as_int), false;
    const int error = got == Got::error ? errno : 0;
    if (line_as_int)
        std::printf("erorr [%s] reading file [%s] at line [%d]\n", std::strerror(error), name,
                    static_cast<int>(line));
    else
        std::printf("erorr [%s] reading file [%s] at line [%hu]\n", std::strerror(error), name,
                    static_cast<unsigned short>(line));
    close();
    return false;
}

bool LineReader::read_or_end(unsigned line) {
    const Got got = next_line();
    if (got == Got::too_long) return too_long(line, false), false;
    ended = got != Got::line;
    return true;
}

void LineReader::wrong_format(int count, unsigned line, const LineFile& format) const {
    if (format.blank_before_break)
        std::printf("wrong format in file %s number of columns: %d \n", name, count);
    else
        std::printf("wrong format in file %s number of columns: %d\n", name, count);
    if (format.numbered_offending_line)
        std::printf("line[%hu]: %s\n", static_cast<unsigned short>(line), line_buffer);
    else
        std::printf("line: %s\n", line_buffer);
    if (format.format_hint != nullptr) std::fputs(format.format_hint, stdout);
}

bool LineReader::field_text(int column, const char*& begin, const char*& end) const {
    // Each field is converted again with the loader's own conversion, so
    // that it ends where the loader's scan ended it (sscanf and strtof part
    // ways on a dangling exponent such as "1e" or "0x1p").
    const char* p = line_buffer;
    const size_t kinds = std::strlen(fields);
    for (int c = 0; c < column; ++c) {
        const char kind = static_cast<size_t>(c) < kinds ? fields[c] : 'd';
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        int used = 0;
        const int saved = errno;
        float f;
        unsigned long u;
        long d;
        const int converted = kind == 'f'   ? std::sscanf(p, "%f%n", &f, &used)
                              : kind == 'u' ? std::sscanf(p, "%lu%n", &u, &used)
                                            : std::sscanf(p, "%ld%n", &d, &used);
        errno = saved;
        if (converted != 1) return false;
        begin = p;
        end = p + used;
        p = end;
    }
    return column > 0;
}

void LineReader::out_of_range(unsigned line, int column, long value) const {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool as_number = true;
    if (field_text(column, begin, end)) {
        // The text stands for `value` only if it is that whole number and
        // nothing else.
        const int saved = errno;
        errno = 0;
        char* after = nullptr;
        const long parsed = std::strtol(begin, &after, 10);
        as_number = errno != ERANGE && after == end && parsed == value;
        errno = saved;
    }
    if (as_number)
        std::printf("value out of range in file %s at line [%hu] column %d: %ld\n", name,
                    static_cast<unsigned short>(line), column, value);
    else
        std::printf("value out of range in file %s at line [%hu] column %d: %.*s\n", name,
                    static_cast<unsigned short>(line), column, static_cast<int>(end - begin),
                    begin);
}

bool LineReader::in_range(long value, long low, long high, unsigned line, int column) const {
    if (value >= low && value <= high) return true;
    out_of_range(line, column, value);
    return false;
}

void LineReader::close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}
