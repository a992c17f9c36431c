// SPDX-License-Identifier: MIT
// Disk images as drives: the cost of a panel read of an 800K image and of a
// 32 MB image with 5,000 entries in one directory, each beside a host
// directory with the same entries; reading one 100 KB file out of the big
// image; adding a 10 KB file to an 800K and to a 32 MB image; and adding
// a 10 KB file through the edit interface to blank images of 140K, 800K,
// 5 MB and 32 MB beside the floor: a program that writes the blocks that
// change into the image in place with one fsync (medians of 7), with what
// the file system under the images gives a working copy. Memory:
// the process's peak resident size before and after the image reads.
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/panel_read.h"
#include "disks/edit.h"
#include "disks/image.h"
#include "disks/write.h"
#include "platform/dos.h"

namespace {

using bytes = std::vector<unsigned char>;
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

double cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long peak_kb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int remove_one(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// One panel read of `dir` (with its drive): the change of directory starts
// a new epoch, so the listing is read again.
long panel_read(const char* dir) {
    dos::setdisk(dir[0] - 'A');
    dos::chdir(dir);
    return panel_searches();
}

double median_read_ms(const char* dir, long& results) {
    results = panel_read(dir);
    std::vector<double> times;
    for (int k = 0; k < 9; ++k) {
        const auto t0 = clock_type::now();
        panel_read(dir);
        times.push_back(ms_since(t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bytes gunzip(const std::string& path) {
    disk::open_result r;
    auto im = disk::open(path, r);
    return im && im->dev->held() ? *im->dev->held() : bytes{};
}

void spit(const std::string& path, const bytes& b) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, b.data(), b.size()) < 0) std::perror(path.c_str());
    ::close(fd);
}

// A host directory holding empty files named as the image lists them.
void host_twin(const std::string& dir, const char* drive_dir) {
    ::mkdir(dir.c_str(), 0755);
    dos::ffblk b{};
    const std::string pattern = std::string(drive_dir) + "\\*.*";
    for (int r = dos::findfirst(pattern.c_str(), &b, dos::FA_DIREC); r == 0;
         r = dos::findnext(&b)) {
        if (b.ff_name[0] == '.') continue;
        const std::string p = dir + "/" + b.ff_name;
        if (b.ff_attrib & dos::FA_DIREC) {
            ::mkdir(p.c_str(), 0755);
        } else {
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
}

// The 512-byte blocks in which `a` and `b` differ, with b's bytes.
std::vector<std::pair<long long, bytes>> changed_blocks(const bytes& a, const bytes& b) {
    std::vector<std::pair<long long, bytes>> out;
    for (std::size_t at = 0; at < b.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, b.size() - at);
        if (at + n > a.size() || std::memcmp(a.data() + at, b.data() + at, n) != 0)
            out.emplace_back(at, bytes(b.begin() + at, b.begin() + at + n));
    }
    return out;
}

bytes slurp(const std::string& path) {
    bytes b;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return b;
    unsigned char buf[1 << 16];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        b.insert(b.end(), buf, buf + n);
    ::close(fd);
    return b;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A fresh copy of an image, on the disk before the timing starts.
void spit_synced(const std::string& path, const bytes& b) {
    ::unlink(path.c_str());
    spit(path, b);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

// One 10 KB file into a blank image of `blocks` blocks, through the edit
// interface, beside the floor, on fresh copies of the image each run.
void add_beside_floor(const std::string& tmp, unsigned blocks, const char* what) {
    const std::string base = tmp + "/blank.po", work = tmp + "/work.po";
    ::unlink(base.c_str());
    disk::format_prodos(base, blocks, "BLANK");
    const bytes blank = slurp(base);
    const bytes data(10 * 1024, 'x');
    std::vector<double> wall, cpu, floor_wall, floor_cpu;
    std::size_t changed = 0;
    for (int k = 0; k < 7; ++k) {
        spit_synced(work, blank);
        auto t0 = clock_type::now();
        double c0 = cpu_ms();
        const disk::write_result r = disk::edit_image(work, [&](disk::edit& ed) {
            return ed.add_file(disk::root_key(ed.view()), {"TEN.K", 0x1A, 0}, data);
        });
        cpu.push_back(cpu_ms() - c0);
        wall.push_back(ms_since(t0));
        if (r != disk::write_result::ok) std::printf("adding to %s failed\n", what);
        const auto blocks_changed = changed_blocks(blank, slurp(work));
        changed = blocks_changed.size();

        // The floor: the same blocks written in place, one fsync.
        spit_synced(work, blank);
        t0 = clock_type::now();
        c0 = cpu_ms();
        const int fd = ::open(work.c_str(), O_WRONLY | O_CLOEXEC);
        for (const auto& [at, b] : blocks_changed)
            if (::pwrite(fd, b.data(), b.size(), at) != static_cast<ssize_t>(b.size()))
                std::perror("floor");
        ::fsync(fd);
        ::close(fd);
        floor_cpu.push_back(cpu_ms() - c0);
        floor_wall.push_back(ms_since(t0));
    }
    const double w = median(wall), f = median(floor_wall);
    std::printf("%-10s %7zu %10.2f %10.2f %10.2f %10.2f %8.1f\n", what, changed, w, median(cpu), f,
                median(floor_cpu), w / f);
    ::unlink(work.c_str());
    ::unlink(base.c_str());
}

// What the file system under the images gives a working copy: its kind,
// whether it clones a file (FICLONE) and whether it takes writes that go
// straight to the disk (O_DIRECT).
void say_host(const std::string& tmp) {
    struct statfs fs {};
    ::statfs(tmp.c_str(), &fs);
    const char* kind = fs.f_type == EXT4_SUPER_MAGIC    ? "ext2/3/4"
                       : fs.f_type == XFS_SUPER_MAGIC   ? "XFS"
                       : fs.f_type == BTRFS_SUPER_MAGIC ? "btrfs"
                       : fs.f_type == TMPFS_MAGIC       ? "tmpfs"
                                                        : "another kind";
    const std::string a = tmp + "/probe-a", b = tmp + "/probe-b";
    spit(a, bytes(4096, 1));
    const int from = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(b.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool clones = ::ioctl(to, FICLONE, from) == 0;
    const int clone_errno = errno;
    ::close(to);
    ::unlink(b.c_str());
    const int direct = ::open(b.c_str(), O_WRONLY | O_CREAT | O_DIRECT | O_CLOEXEC, 0644);
    void* block = nullptr;
    bool direct_ok = false;
    if (direct >= 0 && ::posix_memalign(&block, 4096, 4096) == 0) {
        std::memset(block, 0, 4096);
        direct_ok = ::pwrite(direct, block, 4096, 0) == 4096;
    }
    std::free(block);
    if (direct >= 0) ::close(direct);
    ::close(from);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    std::printf("images in %s: %s (magic 0x%lx); clones: %s; O_DIRECT writes: %s\n", tmp.c_str(),
                kind, static_cast<unsigned long>(fs.f_type),
                clones ? "yes" : std::strerror(clone_errno), direct_ok ? "yes" : "no");
    std::printf("CPU: this process's user and system time (CLOCK_PROCESS_CPUTIME_ID); the "
                "kernel's own writeback threads are not in it\n");
}

double add_10k(const std::string& image, double& cpu) {
    const bytes data(10 * 1024, 'x');
    const auto t0 = clock_type::now();
    const double c0 = cpu_ms();
    disk::prodos_edit ed;
    if (ed.begin(image) != disk::write_result::ok ||
        ed.add_file(2, {"TEN.K", 0x1A, 0}, data) != disk::write_result::ok ||
        ed.commit() != disk::write_result::ok)
        std::printf("adding to %s failed\n", image.c_str());
    cpu = cpu_ms() - c0;
    return ms_since(t0);
}

} // namespace

int main() {
    // In $TMPDIR when set: where the file system under the images is chosen
    // (one that clones files, say).
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/bivert-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string tmp = pattern;
    const std::string source = BIVERT_SOURCE_DIR;

    // The 800K image: the real samples volume, unpacked.
    const std::string small = tmp + "/samples.po";
    spit(small, gunzip(source + "/tests/data/images/samples-800k.po.gz"));
    // The 32 MB image: 5,000 small files in one sub-directory and a 100 KB one.
    const std::string big = tmp + "/big.po";
    const auto t_make = clock_type::now();
    disk::format_prodos(big, 65535, "BIG");
    {
        disk::prodos_edit ed;
        unsigned dir = 0;
        ed.begin(big);
        ed.make_dir(2, {"MANY"}, dir);
        char name[16];
        for (int i = 0; i < 5000; ++i) {
            std::snprintf(name, sizeof name, "LETTER.%05d", i);
            ed.add_file(dir, {name, static_cast<unsigned char>(i % 2 ? 0x1A : 0x04), 0},
                        bytes(200, 'a'));
        }
        bytes hundred(100 * 1024);
        for (std::size_t i = 0; i < hundred.size(); ++i)
            hundred[i] = static_cast<unsigned char>(i * 31);
        ed.add_file(2, {"HUNDRED.K", 0x1A, 0}, hundred);
        ed.commit();
    }
    std::printf("made the 32 MB image with 5,000 entries in %.0f ms\n\n", ms_since(t_make));

    const long before_kb = peak_kb();
    dos::init(("A=" + small + ";B=" + big + ";C=" + tmp).c_str(), tmp.c_str());
    host_twin(tmp + "/docs", "A:\\DOCS");
    host_twin(tmp + "/many", "B:\\MANY");
    dos::init(("A=" + small + ";B=" + big + ";C=" + tmp).c_str(), tmp.c_str());

    std::printf("%-34s %8s %14s\n", "panel read", "results", "read ms (med)");
    struct row {
        const char* what;
        const char* dir;
    };
    for (const row& r :
         {row{"800K image, A:\\DOCS", "A:\\DOCS"}, row{"host directory, same entries", "C:\\DOCS"},
          row{"32 MB image, 5,000 entries", "B:\\MANY"},
          row{"host directory, same entries", "C:\\MANY"}}) {
        long results = 0;
        const double ms = median_read_ms(r.dir, results);
        std::printf("%-34s %8ld %14.3f\n", r.what, results, ms);
    }
    const long after_kb = peak_kb();
    std::printf("peak resident size: %ld KB before the reads, %ld KB after (the 32 MB image "
                "is not held)\n\n",
                before_kb, after_kb);

    // One 100 KB file read out of the 32 MB image.
    {
        disk::open_result r;
        auto im = disk::open(big, r);
        std::vector<disk::entry> es;
        bool damaged = false;
        disk::list(*im, 2, es, damaged);
        const auto e =
            std::find_if(es.begin(), es.end(), [](auto& x) { return x.name == "HUNDRED.K"; });
        std::vector<double> times;
        bytes out;
        for (int k = 0; k < 9; ++k) {
            const auto t0 = clock_type::now();
            disk::read_file(*im, *e, out);
            times.push_back(ms_since(t0));
        }
        std::sort(times.begin(), times.end());
        std::printf("reading a 100 KB file out of the 32 MB image: %.3f ms (%zu bytes)\n\n",
                    times[4], out.size());
    }

    std::printf("%-34s %10s %10s\n", "adding a 10 KB file", "wall ms", "CPU ms");
    for (const std::string& image : {small, big}) {
        double cpu = 0;
        const double wall = add_10k(image, cpu);
        std::printf("%-34s %10.1f %10.1f\n",
                    image == small ? "to the 800K image" : "to the 32 MB image", wall, cpu);
    }

    std::printf("\none 10 KB file into a blank image, beside the floor (the changed blocks "
                "written in place, one fsync)\n");
    say_host(tmp);
    std::printf("%-10s %7s %10s %10s %10s %10s %8s\n", "image", "blocks", "wall ms", "CPU ms",
                "floor ms", "floor CPU", "x floor");
    for (const auto& [blocks, what] : {std::pair{280u, "140K"}, std::pair{1600u, "800K"},
                                       std::pair{10240u, "5 MB"}, std::pair{65535u, "32 MB"}})
        add_beside_floor(tmp, blocks, what);
    ::nftw(tmp.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
