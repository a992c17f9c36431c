// SPDX-License-Identifier: MIT
#include "bvdisk/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "bvdisk/json.h"
#include "common/write_all.h"

namespace bvdisk {

// Turns what became of each file into one JSON line, appends it to the report, reads such lines
// back and counts results per kind. The writer and the reader share field names: what line()
// writes, earlier_runs::add_line looks up again under a key of source and path. The summary is fed
// separately through count() and keeps no link to the file.
std::string record::line() const {
    json_object o;
    o.add("source", source).add("path", path).add("type", type).add("kind", kind);
    o.add("size", size).add("result", result);
    if (!target.empty()) o.add("target", target);
    if (!cause.empty()) o.add("cause", cause);
    if (!notes.empty()) o.add("notes", notes);
    return o.str();
}

std::string record_key(const std::string& source, const std::string& path) {
    // The NUL keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would share a
    // key.
    return source + '\0' + path;
}

void earlier_runs::add_line(const std::string& line) {
    std::string source, path, res, kind, target;
    if (!json_field(line, "source", source) || !json_field(line, "path", path) ||
        !json_field(line, "result", res))
        return; // not one of ours, or cut short by a crash: that file is done again
    const std::string key = record_key(source, path);
    results[key] = res;
    // Kind and target may be absent, and then the value from an earlier line for the same key
    // stays.
    if (json_field(line, "kind", kind)) kinds[key] = kind;
    if (json_field(line, "target", target)) targets[key] = target;
}

bool earlier_runs::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) return errno == ENOENT;
    std::string line;
    while (std::getline(in, line))
        add_line(line);
    return true;
}

void summary::count(const std::string& kind, const std::string& res) {
    // An opened container is not counted, but a damaged one is, under its own kind.
    if (res == result::container) return;
    row& r = rows_[kind];
    ++r.found;
    if (res == result::converted || res == result::extracted)
        ++r.converted;
    else if (res == result::lossy)
        ++r.lossy;
    else if (res == result::refused)
        ++r.refused;
    else
        ++r.other;
    // Damaged also went into `other` above, so one damaged image adds 1 to found, other and
    // failed_. Skipped and existing files are no failure.
    if (res == result::refused || res == result::damaged) ++failed_;
}

void summary::print(std::FILE* to) const {
    std::fprintf(to, "%-10s %8s %10s %12s %8s %8s\n", "kind", "found", "converted", "with losses",
                 "refused", "skipped");
    row total;
    for (const auto& [kind, r] : rows_) {
        // The "skipped" column prints `other`, which also holds damaged files and those whose
        // target existed.
        std::fprintf(to, "%-10s %8lld %10lld %12lld %8lld %8lld\n", kind.c_str(), r.found,
                     r.converted, r.lossy, r.refused, r.other);
        total.found += r.found;
        total.converted += r.converted;
        total.lossy += r.lossy;
        total.refused += r.refused;
        total.other += r.other;
    }
    std::fprintf(to, "%-10s %8lld %10lld %12lld %8lld %8lld\n", "all", total.found, total.converted,
                 total.lossy, total.refused, total.other);
}

report_writer::~report_writer() {
    if (fd_ >= 0) ::close(fd_);
}

bool report_writer::open(int dirfd, const char* name) {
    // Reading is needed as well as appending, for the look at the last byte below.
    fd_ = ::openat(dirfd, name, O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    // A line a killed run left cut short is ended, so the next stands alone.
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    // Starting from a newline means an empty file, or a failed pread, gets nothing added.
    char last = '\n';
    if (size > 0 && ::pread(fd_, &last, 1, size - 1) == 1 && last != '\n')
        return io::write_all(fd_, "\n", 1);
    return true;
}

bool report_writer::write(const record& r) {
    const std::string l = r.line() + '\n';
    // One write a line: O_APPEND keeps lines of runs sharing the file whole.
    return io::write_all(fd_, l.data(), l.size());
}

} // namespace bvdisk
