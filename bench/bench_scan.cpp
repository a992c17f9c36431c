// SPDX-License-Identifier: MIT
// How long the searches of one panel read take in directories of 1,000,
// 10,000 and 100,000 host entries: a change of directory, "*.*" with
// directories, then one search per Apple ][ extension. The time per entry
// should stay about the same as the directory grows. The last columns are
// the directory's table of DOS names, which lives as long as the program.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/panel_read.h"
#include "platform/dos.h"
#include "platform/dos/dos_drive.h"

namespace {

// Empty files and some directories, with names of every kind the alias
// rules meet: plain 8.3, long, blanks, several dots, case twins, dot files.
void fill_directory(const std::string& dir, int n) {
    char name[96];
    for (int i = 0; i < n; ++i) {
        switch (i % 10) {
        case 0:
            std::snprintf(name, sizeof name, "D%06d", i);
            break;
        case 1:
            std::snprintf(name, sizeof name, "f%06d.adb", i);
            break;
        case 2:
            std::snprintf(name, sizeof name, "Letter number %d.awp", i);
            break;
        case 3:
            std::snprintf(name, sizeof name, "s%06d.asp", i);
            break;
        case 4:
            std::snprintf(name, sizeof name, "notes.%d.old.gwp", i);
            break;
        case 5:
            std::snprintf(name, sizeof name, "README%02d.TXT", i % 100);
            break;
        case 6:
            std::snprintf(name, sizeof name, "Readme%02d.txt", i % 100);
            break;
        case 7:
            std::snprintf(name, sizeof name, ".hidden%d.awp", i);
            break;
        case 8:
            std::snprintf(name, sizeof name, "w%07d.awp", i);
            break;
        default:
            std::snprintf(name, sizeof name, "other%d", i);
            break;
        }
        const std::string path = dir + "/" + name;
        if (i % 10 == 0) {
            ::mkdir(path.c_str(), 0755);
        } else {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
}

int remove_one(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// One panel read; returns the number of results the searches gave.
long panel_read() {
    dos::chdir("\\");
    return panel_searches();
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    std::printf("%9s %10s %14s %14s %10s %10s %9s\n", "entries", "results", "first read ms",
                "read ms (med)", "us/entry", "names KB", "B/name");
    for (int n : {1000, 10000, 100000}) {
        char pattern[] = "/tmp/bivert-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return 1;
        const std::string dir = pattern;
        fill_directory(dir, n);
        dos::init(("C=" + dir).c_str(), dir.c_str());

        auto t0 = std::chrono::steady_clock::now();
        const long results = panel_read();
        const double first = ms_since(t0);
        std::vector<double> times;
        for (int k = 0; k < 7; ++k) {
            t0 = std::chrono::steady_clock::now();
            panel_read();
            times.push_back(ms_since(t0));
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        struct stat sb;
        ::stat(dir.c_str(), &sb);
        const auto names = dos::detail::drive_of(dos::getdisk()).aliases_of({sb.st_dev, sb.st_ino});
        std::printf("%9d %10ld %14.2f %14.2f %10.3f %10.0f %9.1f\n", n, results, first, median,
                    median * 1000.0 / n, static_cast<double>(names->bytes()) / 1024.0,
                    static_cast<double>(names->bytes()) / static_cast<double>(names->size()));
        ::nftw(dir.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    }
    return 0;
}
