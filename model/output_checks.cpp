#include "model/output_checks.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Error number of the first failed flush of standard output; 0 while none
// failed.
int standard_output_error = 0;

// A failed write whose error number got lost on the way.
int known_or_io_error(int error) { return error != 0 ? error : EIO; }

}  // namespace

void flush_standard_output() {
    errno = 0;
    if (std::fflush(stdout) != 0 && standard_output_error == 0)
        standard_output_error = known_or_io_error(errno);
}

int checked_exit_status(int status) {
    // What is still buffered goes out now, so that its failure shows here.
    errno = 0;
    int error = std::fflush(stdout) != 0 ? known_or_io_error(errno) : 0;
    if (error == 0 && std::ferror(stdout)) error = known_or_io_error(standard_output_error);
    if (error == 0) return status;
    std::fprintf(stderr, "failed to write standard output: %s\n", std::strerror(error));
    return 255;
}

bool close_output_file(FILE* file, const char* name, int earlier_error) {
    errno = 0;
    int error = std::fflush(file) != 0 ? known_or_io_error(errno) : 0;
    if (error == 0 && std::ferror(file)) error = known_or_io_error(earlier_error);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = known_or_io_error(errno);
    if (error == 0) return true;
    report_write_failure(name, error);
    return false;
}

int write_whole_lines(FILE* file, const char* text, size_t size) {
    const int fd = fileno(file);
    const off_t start = lseek(fd, 0, SEEK_CUR);
    errno = 0;
    if (std::fwrite(text, 1, size, file) == size && std::fflush(file) == 0) return 0;
    const int error = known_or_io_error(errno);
    if (start >= 0 && ftruncate(fd, start) == 0) lseek(fd, start, SEEK_SET);
    return error;
}

void report_write_failure(const char* name, int error) {
    flush_standard_output();
    std::fprintf(stderr, "failed to write output file %s: %s\n", name, std::strerror(error));
}
