// SPDX-License-Identifier: MIT
// The report of an export: DIR/bvdisk-report.jsonl, one line per file found
// (where it was, what it is, what became of it), appended as the run goes
// so that a run started again knows what is done, and reports of several
// runs concatenate into one. The summary table counts them per kind.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bvdisk {

// What became of a file found.
namespace result {
constexpr const char* converted = "converted";
constexpr const char* lossy = "converted with losses";
constexpr const char* refused = "refused";
constexpr const char* skipped = "skipped";     // not a data file, or unreadable
constexpr const char* exists = "exists";       // its target was there already
constexpr const char* extracted = "extracted"; // --raw: copied unconverted
constexpr const char* container = "container"; // an image or archive, opened
constexpr const char* damaged = "damaged";     // an image or archive that could not be read
} // namespace result

struct record {
    std::string source; // the host file or container path it came from
    std::string path;   // its path inside (empty for a host file itself)
    std::string type;   // "AWP", "TXT", "$E3", or "host" for a host file
    std::string kind;   // "awp", "adb", "asp", "gwp", "other", "container"
    long long size = 0;
    std::string result;
    std::string target;             // relative to DIR, when one was written
    std::string cause;              // why refused or skipped
    std::vector<std::string> notes; // the converter's own lines
    std::string line() const;
};

// The key a file is known by across runs.
std::string record_key(const std::string& source, const std::string& path);

// What earlier runs wrote into a report: the result of each file (the
// last line wins) and the totals.
struct earlier_runs {
    std::map<std::string, std::string> results; // key -> result
    std::map<std::string, std::string> targets; // key -> target, for the converted
    std::map<std::string, std::string> kinds;   // key -> kind
    // Reads `path`; a missing file is an empty report.
    bool read(const std::string& path);
    void add_line(const std::string& line);
};

// Totals per kind: found, converted, with losses, refused, skipped.
class summary {
  public:
    void count(const std::string& kind, const std::string& res);
    void print(std::FILE* to) const;
    bool any_failed() const { return failed_ > 0; }

  private:
    struct row {
        long long found = 0, converted = 0, lossy = 0, refused = 0, other = 0;
    };
    std::map<std::string, row> rows_;
    long long failed_ = 0;
};

// The report file, appended a whole line at a time.
class report_writer {
  public:
    report_writer() = default;
    report_writer(const report_writer&) = delete;
    report_writer& operator=(const report_writer&) = delete;
    ~report_writer();
    bool open(int dirfd, const char* name);
    bool write(const record& r);

  private:
    int fd_ = -1;
};

constexpr const char* Report_name = "bvdisk-report.jsonl";

} // namespace bvdisk
