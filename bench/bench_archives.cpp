// SPDX-License-Identifier: MIT
// ShrinkIt archives as drives. An 800K disk archive (tests/data/archives/
// test-files.sdk): opening it (its disk decompressed once) and listing its
// volume's root and DOCS, beside `nulib2 -x` extracting the same disk into
// a file and `nulib2 -v` listing it, in one run. A file archive of 2,000 records made by nulib2:
// listing it (record headers only) beside reading every file out of it.
// Memory: the process's peak resident size before and after.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "disks/archives/archive.h"
#include "disks/image.h"
#include "disks/volume.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

long peak_kb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

template <typename F> double median_ms(int runs, F f) {
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) {
        const auto t0 = clock_type::now();
        f();
        times.push_back(ms_since(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool have_nulib2() {
    return std::system("command -v nulib2 >/dev/null 2>&1") == 0;
}

// Opens the disk archive and lists the root and DOCS; the entries seen.
std::size_t open_and_list(const std::string& sdk) {
    disk::open_result r;
    auto v = disk::open_volume(sdk, r);
    if (!v) return 0;
    std::vector<disk::entry> root, docs;
    bool damaged = false;
    disk::list(*v, disk::root_key(*v), root, damaged);
    for (const disk::entry& e : root)
        if (e.directory && e.name == "DOCS") disk::list(*v, e.key, docs, damaged);
    return root.size() + docs.size();
}

} // namespace

int main() {
    char pattern[] = "/tmp/bivert-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string tmp = pattern;
    const std::string sdk = std::string(BIVERT_SOURCE_DIR) + "/tests/data/archives/test-files.sdk";
    const bool nulib2 = have_nulib2();
    const long before_kb = peak_kb();

    std::size_t seen = 0;
    const double ours = median_ms(9, [&] { seen = open_and_list(sdk); });
    std::printf("800K disk archive (LZW/2, %s)\n", sdk.c_str());
    std::printf("  open its disk and list / and DOCS:   %8.2f ms (median of 9, %zu entries)\n",
                ours, seen);
    if (nulib2) {
        int n = 0;
        const double theirs = median_ms(9, [&] {
            const std::string dir = tmp + "/x" + std::to_string(n++);
            ::mkdir(dir.c_str(), 0700);
            const std::string cmd = "cd '" + dir + "' && nulib2 -xs '" + sdk + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) std::printf("nulib2 -x failed\n");
        });
        std::printf("  nulib2 -x extracting the disk:       %8.2f ms (median of 9)\n", theirs);
        std::printf("  ratio (ours / nulib2 -x):            %8.2f\n", ours / theirs);
        // Listing names the one disk record and decompresses nothing; it
        // is timed, as -x is, with its process start and a shell's.
        const double listing = median_ms(9, [&] {
            const std::string cmd = "nulib2 -v '" + sdk + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) std::printf("nulib2 -v failed\n");
        });
        std::printf("  nulib2 -v listing the archive:       %8.2f ms (median of 9)\n", listing);
        std::printf("  ratio (ours / nulib2 -v):            %8.2f\n", ours / listing);
    } else {
        std::printf("  nulib2 is not installed: no figure to compare with\n");
    }
    std::printf("  peak resident size: %ld KB before, %ld KB after\n\n", before_kb, peak_kb());

    // A file archive of 2,000 small records, made by nulib2.
    if (!nulib2) return 0;
    const std::string src = tmp + "/files";
    ::mkdir(src.c_str(), 0700);
    for (int i = 0; i < 2000; ++i) {
        std::ofstream f(src + "/LETTER." + std::to_string(i));
        for (int k = 0; k < 40; ++k)
            f << "Dear reader, this is letter " << i << ", line " << k << ".\r";
    }
    const std::string shk = tmp + "/letters.shk";
    const std::string make = "cd '" + src + "' && nulib2 -a '" + shk + "' LETTER.* >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return 1;
    struct stat sb {};
    ::stat(shk.c_str(), &sb);
    std::size_t listed = 0, bytes = 0;
    const double list_ms = median_ms(9, [&] {
        disk::open_result r;
        auto v = disk::open_volume(shk, r);
        std::vector<disk::entry> es;
        bool damaged = false;
        if (v) disk::list(*v, disk::root_key(*v), es, damaged);
        listed = es.size();
    });
    const double read_ms = median_ms(3, [&] {
        disk::open_result r;
        auto v = disk::open_volume(shk, r);
        std::vector<disk::entry> es;
        bool damaged = false;
        if (!v) return;
        disk::list(*v, disk::root_key(*v), es, damaged);
        bytes = 0;
        for (const disk::entry& e : es)
            disk::read_file(*v, e, [&](const unsigned char*, std::size_t n) {
                bytes += n;
                return true;
            });
    });
    std::printf("file archive of %zu records (LZW/2, %lld bytes)\n", listed,
                static_cast<long long>(sb.st_size));
    std::printf("  open and list (headers only):        %8.2f ms (median of 9)\n", list_ms);
    std::printf("  open, list and read every file:      %8.2f ms (median of 3, %zu bytes)\n",
                read_ms, bytes);
    std::system(("rm -rf '" + tmp + "'").c_str());
    return 0;
}
