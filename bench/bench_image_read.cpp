// SPDX-License-Identifier: MIT
// Reading every file out of a 32 MB ProDOS image (300 files of 4 KB to
// 200 KB in a sub-directory, about 30 MB in all) through the disks library, beside `cat` of
// the image file: the CPU time of each (user and system, medians of 7),
// and their ratio. The floor is cat's: every byte of the image read once.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "disks/volume.h"
#include "disks/write.h"

namespace {

double cpu_ms(const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double self_cpu_ms() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return cpu_ms(u);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The CPU `cat` spends reading the file to /dev/null.
double cat_cpu_ms(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage u{};
    ::wait4(pid, &status, 0, &u);
    return cpu_ms(u);
}

std::size_t read_every_file(const disk::volume& v, unsigned key) {
    std::vector<disk::entry> es;
    bool damaged = false;
    std::size_t bytes = 0;
    if (!disk::list(v, key, es, damaged)) return 0;
    for (const disk::entry& e : es) {
        if (e.directory) {
            bytes += read_every_file(v, e.key);
            continue;
        }
        disk::read_file(v, e, [&](const unsigned char*, std::size_t n) {
            bytes += n;
            return true;
        });
    }
    return bytes;
}

} // namespace

int main() {
    char pattern[] = "/tmp/bivert-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string image = std::string(pattern) + "/full.po";
    disk::format_prodos(image, 65535, "FULL");
    {
        disk::prodos_edit ed;
        ed.begin(image);
        unsigned dir = 0; // the volume directory holds 51 entries, a sub-directory grows
        ed.make_dir(2, {"FILES"}, dir);
        std::vector<unsigned char> data;
        char name[16];
        for (int i = 0; i < 300; ++i) {
            data.resize(4096 + static_cast<std::size_t>(i) * 677 % (200 * 1024));
            for (std::size_t k = 0; k < data.size(); ++k)
                data[k] = static_cast<unsigned char>(k * 7 + i);
            std::snprintf(name, sizeof name, "FILE.%03d", i);
            ed.add_file(dir, {name, 0x06, 0}, data);
        }
        ed.commit();
    }
    std::vector<double> ours, cats;
    std::size_t bytes = 0;
    for (int k = 0; k < 7; ++k) {
        const double t0 = self_cpu_ms();
        disk::open_result r;
        auto v = disk::open_volume(image, r);
        if (!v) return 1;
        bytes = read_every_file(*v, v->root_key());
        ours.push_back(self_cpu_ms() - t0);
        cats.push_back(cat_cpu_ms(image));
    }
    std::printf("every file of a 32 MB image (%zu bytes in files): %.2f ms CPU; cat of the "
                "image: %.2f ms CPU; ratio %.2f\n",
                bytes, median(ours), median(cats), median(ours) / median(cats));
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
    return 0;
}
