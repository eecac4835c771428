// The floor a listing process is measured against: a program that opens, examines, reads
// the first 4 KiB of and closes every file of one folder on one thread, and does nothing
// else.
//   io_floor DIR
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    DIR* dir = opendir(argv[1]);
    if (!dir) return 2;
    const std::string folder = std::string(argv[1]) + '/';
    char buffer[4096];
    long files = 0;
    while (const dirent* e = readdir(dir)) {
        const int fd = ::open((folder + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        ::fstat(fd, &st);
        if (S_ISREG(st.st_mode) && ::read(fd, buffer, sizeof buffer) >= 0) ++files;
        ::close(fd);
    }
    closedir(dir);
    std::printf("%ld\n", files);
    return 0;
}
