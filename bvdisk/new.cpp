// SPDX-License-Identifier: MIT
// bvdisk new KIND SIZE FILE [--name NAME]: a blank ProDOS volume (as .po,
// .2mg or .dc by FILE's extension), a blank DOS 3.3 data disk (.do) or an
// empty ShrinkIt archive (.shk). FILE must not exist; it appears whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/host_files.h"
#include "bvdisk/host_names.h"
#include "bvdisk/write_messages.h"
#include "common/ascii.h"
#include "disks/blank_volumes.h"
#include "disks/write.h"

namespace bvdisk {

namespace {

// "140K", "800K", "32M" or a number of 512-byte blocks; 0 when it is none.
unsigned long long size_in_bytes(const std::string& s) {
    if (s.empty()) return 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(s.c_str(), &end, 10);
    // `end` points past the digits, so everything after them must be a unit: "140Kx" gives 0. With
    // no digits at all, `end` is the start of the text, and "abc" is refused the same way.
    const std::string unit = ascii::upper(end);
    if (unit == "K" || unit == "KB") return n * 1024;
    if (unit == "M" || unit == "MB") return n * 1024 * 1024;
    // A bare number counts blocks: 280 gives 280 * 512 = 143360 bytes, the same as 140K.
    if (unit.empty()) return n * 512;
    return 0;
}

std::string extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "a.b/disk" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return ascii::upper(path.substr(dot + 1));
}

std::string stem(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the base
    // name.
    std::string base = path.substr(path.rfind('/') + 1);
    // The first dot ends the stem, whereas extension() looks for the last: "my.disk.po" gives "my"
    // and "PO". A name starting with a dot is kept whole.
    const std::size_t dot = base.find('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// A blank ProDOS volume of `blocks` blocks as bytes, made by the library's
// formatter in a work file beside the target.
bool prodos_bytes(int dirfd, const std::string& dir, unsigned blocks, const std::string& name,
                  std::vector<unsigned char>& out, std::string& why) {
    // The process id keeps two runs in one directory from using the same work file.
    const std::string work = ".bvdisk-new-" + std::to_string(::getpid());
    ::unlinkat(dirfd, work.c_str(), 0);
    // The formatter takes a path and not a descriptor, so `dir` must name the same directory as
    // `dirfd`.
    const disk::write_result r = disk::format_prodos(dir + "/" + work, blocks, name);
    if (r != disk::write_result::ok) {
        why = write_failure(r);
        return false;
    }
    const int fd = ::openat(dirfd, work.c_str(), O_RDONLY | O_CLOEXEC);
    out.resize(static_cast<std::size_t>(blocks) * 512);
    // The one read must deliver the whole volume; fewer bytes than asked for count as a failure.
    const bool ok =
        fd >= 0 && ::pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
    // Taken before close and unlinkat, either of which may change errno. The text matters only
    // when the result is false.
    why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlinkat(dirfd, work.c_str(), 0);
    return ok;
}

} // namespace

// The image is built in memory and checked first, and FILE is written as the last step, so wrong
// arguments leave no FILE behind.
int run_new(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {{0, "name", true}}, a)) return Exit_usage;
    if (a.operands.size() != 3)
        return complain(Exit_usage, "new needs KIND SIZE FILE (try --help)");
    const std::string kind = ascii::upper(a.operands[0]);
    const unsigned long long bytes = size_in_bytes(a.operands[1]);
    const std::string& file = a.operands[2];
    const std::string ext = extension(file);
    const std::size_t slash = file.rfind('/');
    // For "/disk.po" the slash is at 0, and taking one character keeps "/" as the directory;
    // "a/disk.po" gives "a", and a bare name gives ".".
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash ? slash : 1);
    const std::string base = file.substr(slash + 1);
    host_tree where;
    // An empty name, as in "dir/", is caught before the directory is opened, and the message below
    // makes the same distinction.
    if (base.empty() || !where.open(dir, false))
        return complain(Exit_failed, "%s: %s", file.c_str(),
                        base.empty() ? "no file name" : std::strerror(errno));

    std::vector<unsigned char> made;
    std::string why;
    if (kind == "PRODOS") {
        // The upper bound is 65536 blocks, one more than a volume can have, so that 32M is
        // accepted.
        if (bytes < 16 * 512 || bytes > 65536ULL * 512)
            return complain(Exit_usage,
                            "%s: a ProDOS volume holds 16 to 65535 blocks (140K, 800K, 32M)",
                            a.operands[1].c_str());
        // 32M is 65536 blocks, but a ProDOS block count has 16 bits, so it is cut to 65535.
        const unsigned blocks =
            bytes >= 65536ULL * 512 ? 65535 : static_cast<unsigned>(bytes / 512);
        // Without --name the volume is named after the file's stem, made to fit ProDOS rules.
        std::string name = a.value("name", disk::prodos_name_for(stem(file), true).name);
        // Checked in upper case, and passed on in upper case below, so a name typed in small
        // letters is accepted.
        if (!disk::valid_prodos_name(ascii::upper(name)))
            return complain(Exit_usage, "%s: not a ProDOS volume name", name.c_str());
        if (!prodos_bytes(where.root_fd(), dir, blocks, ascii::upper(name), made, why))
            return complain(Exit_failed, "%s: %s", file.c_str(), why.c_str());
        // 2MG and DC put a wrapper around the raw volume; the other accepted extensions get the
        // bytes as they are.
        if (ext == "2MG") {
            made = disk::wrap_2img(made);
        } else if (ext == "DC") {
            made = disk::wrap_diskcopy(made);
            // An empty result means the wrapper has no format for this size.
            if (made.empty())
                return complain(Exit_usage, "%s: DiskCopy images are 400K, 720K, 800K or 1440K",
                                file.c_str());
        } else if (ext != "PO" && ext != "HDV" && ext != "IMG" && ext != "DSK") {
            return complain(Exit_usage, "%s: a ProDOS image is .po, .2mg, .dc, .hdv or .img",
                            file.c_str());
        }
    } else if (kind == "DOS33" || kind == "DOS") {
        // Compared in bytes, so 280 blocks pass as well as 140K.
        if (bytes != 140 * 1024)
            return complain(Exit_usage, "%s: a DOS 3.3 disk is 140K", a.operands[1].c_str());
        if (ext != "DO" && ext != "DSK")
            return complain(Exit_usage, "%s: a DOS 3.3 image is .do or .dsk", file.c_str());
        made = disk::blank_dos33();
    } else if (kind == "NUFX" || kind == "SHK" || kind == "SHRINKIT") {
        if (ext != "SHK")
            return complain(Exit_usage, "%s: a ShrinkIt archive is .shk", file.c_str());
        made = disk::blank_nufx();
    } else {
        return complain(Exit_usage, "%s: KIND is prodos, dos33 or nufx", a.operands[0].c_str());
    }
    if (!write_host_file(where.root_fd(), base, made, false, true))
        return complain(Exit_failed, "%s: %s", file.c_str(),
                        errno == EEXIST ? "exists; give another name" : std::strerror(errno));
    return Exit_ok;
}

} // namespace bvdisk
