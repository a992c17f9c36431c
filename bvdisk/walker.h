// SPDX-License-Identifier: MIT
// The walk of an export: each source (a host folder, an image or archive
// file, a loose AppleWorks file) gone through in a fixed order, into
// every image and archive it holds, archives in images included, giving
// one job per file found. Only the containers open on the way and the one
// file being read are in memory.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bvdisk/job.h"
#include "bvdisk/location.h"
#include "bvdisk/type_names.h"

namespace bvdisk {

// The converter chosen for a kind of data file, and the extension of what it makes.
struct conversion {
    std::string program; // full path; empty: that kind is not converted
    std::string extension;
};

struct walk_setup {
    std::array<conversion, 5> by_kind; // indexed by data_kind
    bool raw = false;                  // other files extracted unconverted
    bool force = false;                // targets replaced
    const earlier_runs* earlier = nullptr;
    int out_fd = -1;                        // DIR
    unsigned long out_dev = 0, out_ino = 0; // DIR, never walked when it lies in a source
    const std::atomic<bool>* stop = nullptr;
};

class walker {
  public:
    using emit_fn = std::function<bool(job)>;
    walker(const walk_setup& setup, emit_fn emit) : s_(setup), emit_(std::move(emit)) {}
    // Walks the source given on the command line as `arg`.
    void walk_source(const std::string& arg);
    long long containers() const { return containers_.load(); }

  private:
    using names = std::set<std::string>;
    void walk_host(const std::string& path, const std::string& shown,
                   std::vector<std::string>& out);
    void walk_host_file(const std::string& path, const std::string& shown,
                        std::vector<std::string>& out);
    void walk_volume(const opened_volume& v, const std::string& source,
                     std::vector<std::string>& out, int depth);
    void walk_dir(const opened_volume& v, const item& dir, const std::string& source,
                  const std::string& inside, std::vector<std::string>& out, int depth);
    void found_file(const opened_volume& v, const item& it, const std::string& source,
                    const std::string& path, std::vector<std::string>& out, names& used, int depth);
    void data_job(record rec, std::vector<unsigned char> data, data_kind kind,
                  const std::vector<std::string>& out, const std::string& stem, names& used);
    void raw_job(record rec, std::vector<unsigned char> data, const std::vector<std::string>& out,
                 const std::string& name, names& used);
    // Where `j` writes (`name` in the folder `out`), and the job queued:
    // one already finished as "exists" when a target of that name is there
    // and --force was not given.
    void send(job j, record rec, std::vector<unsigned char> data,
              const std::vector<std::string>& out, std::string name);
    void report(record rec);
    bool done_before(const record& rec) const;
    bool target_exists(const std::vector<std::string>& out, const std::string& name) const;
    bool stopping() const { return s_.stop && s_.stop->load(); }

    const walk_setup& s_;
    emit_fn emit_;
    std::atomic<long long> containers_{0};
};

// The relative path of a target under DIR.
std::string join_path(const std::vector<std::string>& parts, const std::string& name);

// A name not yet in `used` made from `stem` and `extension` ("NOTE.txt",
// then "NOTE~2.txt"), added to it.
std::string unique_name(std::set<std::string>& used, const std::string& stem,
                        const std::string& extension);

} // namespace bvdisk
