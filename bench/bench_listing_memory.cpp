// SPDX-License-Identifier: MIT
// The memory of a first panel read of a directory (the shared fixtures:
// big100k, big1m): the peak resident size before and after it, and the
// growth per directory entry. The entries are counted by a readdir of
// their own after the read, so the count costs the read nothing.
// usage: bench_listing_memory DIR
#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/panel_read.h"
#include "platform/dos.h"

namespace {

long peak_rss_kib() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long count_entries(const char* dir) {
    DIR* d = ::opendir(dir);
    if (!d) return 0;
    long n = 0;
    while (const dirent* de = ::readdir(d))
        if (std::strcmp(de->d_name, ".") != 0 && std::strcmp(de->d_name, "..") != 0) ++n;
    ::closedir(d);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_listing_memory DIR\n");
        return 2;
    }
    const char* dir = argv[1];
    dos::init((std::string("C=") + dir).c_str(), dir);
    dos::chdir("\\");
    const long before = peak_rss_kib();
    const long results = panel_searches();
    const long after = peak_rss_kib();
    const long entries = count_entries(dir);
    const double grown = static_cast<double>(after - before) * 1024.0;
    std::printf("%ld entries, %ld results; peak RSS %ld KiB before the read, %ld KiB after: "
                "%.1f bytes an entry\n",
                entries, results, before, after, entries > 0 ? grown / entries : 0.0);
    return 0;
}
