#include "fuzz/fuzz_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

std::string folder;
std::string last_path;
int fd = -1;

void remove_folder() {
    if (fd >= 0) close(fd);
    if (!last_path.empty()) unlink(last_path.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
}

void fail(const char* what) {
    std::perror(what);
    std::abort();
}

void set_up() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    folder = pattern;
    std::atexit(remove_folder);
    const char* show = std::getenv("FUZZ_SHOW_OUTPUT");
    if (show == nullptr || std::string(show) != "1") {
        std::fflush(stdout);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) fail("/dev/null");
        close(null_fd);
    }
}

}  // namespace

const char* fuzz_file(const char* file_name, const uint8_t* data, size_t size) {
    if (folder.empty()) set_up();
    const std::string path = folder + "/" + file_name;
    if (path != last_path) {
        if (fd >= 0) close(fd);
        if (!last_path.empty()) unlink(last_path.c_str());
        last_path = path;
        fd = open(last_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) fail(last_path.c_str());
    }
    // Rewritten in place and cut to length, never truncated to empty first:
    // some file systems flush a file to disk when it is truncated to zero and
    // rewritten, which would make every run wait for the disk.
    size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n < 0) fail(last_path.c_str());
        written += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) fail(last_path.c_str());
    return last_path.c_str();
}
