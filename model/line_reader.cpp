#include "model/line_reader.h"

#include <cerrno>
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

bool LineReader::read(unsigned line, bool line_as_int) {
    if (std::fgets(line_buffer, sizeof line_buffer, file) != nullptr) return true;
    if (line_as_int)
        std::printf("erorr [%s] reading file [%s] at line [%d]\n", std::strerror(errno), name,
                    static_cast<int>(line));
    else
        std::printf("erorr [%s] reading file [%s] at line [%hu]\n", std::strerror(errno), name,
                    static_cast<unsigned short>(line));
    close();
    return false;
}

void LineReader::wrong_format(int count, unsigned line, bool blank_before_break) const {
    if (blank_before_break)
        std::printf("wrong format in file %s number of columns: %d \n", name, count);
    else
        std::printf("wrong format in file %s number of columns: %d\n", name, count);
    std::printf("line[%hu]: %s\n", static_cast<unsigned short>(line), line_buffer);
}

void LineReader::close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
}
