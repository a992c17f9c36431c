// SPDX-License-Identifier: MIT
// The first panel read of an existing directory (the shared fixtures:
// big100k, big1m), split into its parts: reading the names alone, naming
// them in a fresh alias table, and the whole read through the DOS
// services. usage: bench_fixture_read DIR [REPS]
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/panel_read.h"
#include "platform/dos.h"
#include "platform/dos/dos_aliases.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

std::vector<std::string> read_names(const char* dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir);
    if (!d) return names;
    while (dirent* de = ::readdir(d))
        if (std::string_view(de->d_name) != "." && std::string_view(de->d_name) != "..")
            names.emplace_back(de->d_name);
    ::closedir(d);
    return names;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_fixture_read DIR [REPS]\n");
        return 2;
    }
    const char* dir = argv[1];
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<double> names_ms, alias_ms, read_ms;
    std::size_t count = 0;
    for (int r = 0; r < reps; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        const std::vector<std::string> names = read_names(dir);
        names_ms.push_back(ms_since(t0));
        count = names.size();
        std::vector<std::string_view> views(names.begin(), names.end());
        dos::detail::alias_table table;
        std::vector<dos::detail::name_id> ids;
        t0 = std::chrono::steady_clock::now();
        table.name_all(views, ids);
        alias_ms.push_back(ms_since(t0));
    }
    for (int r = 0; r < reps; ++r) {
        dos::init((std::string("C=") + dir).c_str(), dir);
        auto t0 = std::chrono::steady_clock::now();
        dos::chdir("\\");
        panel_searches();
        read_ms.push_back(ms_since(t0));
    }
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    // The least of the runs is the one the machine disturbed least.
    std::printf("%zu entries, median (least) of %d: names alone %.1f (%.1f) ms, naming %.1f "
                "(%.1f) ms, whole first read %.1f (%.1f) ms, %.2f us an entry; whole / names "
                "alone %.2f (%.2f); peak RSS %ld KiB\n",
                count, reps, median(names_ms), least(names_ms), median(alias_ms), least(alias_ms),
                median(read_ms), least(read_ms),
                median(read_ms) * 1000.0 / static_cast<double>(count),
                median(read_ms) / median(names_ms), least(read_ms) / least(names_ms), ru.ru_maxrss);
    return 0;
}
