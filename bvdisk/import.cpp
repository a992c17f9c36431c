// SPDX-License-Identifier: MIT
// bvdisk import DIR -o IMAGE [--size SIZE] [--txt awp|gwp]: a folder of
// MS-DOS files converted to AppleWorks by the converter programs into a
// new ProDOS image, folders kept as directories. The image is made in a
// work file beside IMAGE and appears whole, or not at all.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/converter_run.h"
#include "bvdisk/host_names.h"
#include "bvdisk/location.h"
#include "bvdisk/report.h"
#include "bvdisk/write_messages.h"
#include "common/ascii.h"
#include "disks/edit.h"
#include "disks/write.h"

namespace bvdisk {

namespace {

// One host file or folder, converted: what goes into the image.
struct import_node {
    // Equal to the `source` of the file's record; add_all uses it to find that record again.
    std::string host;  // its host path
    std::string typed; // the name as the image is asked to name it ("NOTE.AWP")
    bool directory = false;
    std::vector<unsigned char> data; // a file's converted bytes
    std::vector<import_node> children;
};

struct importer {
    std::string program_for_txt = "txt2awp";
    summary totals;
    std::vector<record> records;
    // Added up by convert_one and gather while the folder is read, so that run_import can choose a
    // volume size before the image exists.
    unsigned long long blocks = 0; // what the files and directories take
    int failures = 0;
};

// The converter for a host extension and the extension of what it makes.
bool converter_for(const importer& im, const std::string& ext, std::string& program,
                   std::string& made) {
    // `ext` must come in upper case and without its dot. For an unknown extension both outputs are
    // left as they were.
    if (ext == "TXT") {
        program = im.program_for_txt;
        made = program == "txt2gwp" ? ".GWP" : ".AWP";
    } else if (ext == "DBF") {
        program = "dbf2adb", made = ".ADB";
    } else if (ext == "DTF") {
        program = "dtf2adb", made = ".ADB";
    } else if (ext == "WK1" || ext == "WKS") {
        program = "wk12asp", made = ".ASP";
    } else if (ext == "WP") {
        program = "wp2awp", made = ".AWP";
    } else {
        return false;
    }
    return true;
}

// Blocks a file of `bytes` takes: its data blocks and index blocks.
unsigned long long file_blocks(std::size_t bytes) {
    // Rounded up to blocks of 512 bytes. One data block needs no index, up to 256 share one index
    // block, and beyond that there is an index block for each 256 plus a master. So 200000 bytes
    // take 391 data blocks, 2 index blocks and the master, 394 in all; an empty file still takes
    // 1.
    const unsigned long long data = (bytes + 511) / 512;
    if (data <= 1) return 1;
    if (data <= 256) return data + 1;
    return data + (data + 255) / 256 + 1;
}

bool read_file(const std::string& path, std::vector<unsigned char>& out) {
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since gather
    // looked at it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sb;
    // Files over 256 MiB are refused before any memory is set aside for them.
    if (fd < 0 || ::fstat(fd, &sb) != 0 || sb.st_size > (256LL << 20)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    out.resize(static_cast<std::size_t>(sb.st_size));
    const bool ok = ::pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
    ::close(fd);
    return ok;
}

// Converts one host file and adds exactly one record, whatever the outcome. A node goes into
// `into` only when the converter ran and ended with status 0, and gather counts directory entries
// by that growth.
void convert_one(importer& im, const std::string& path, const std::string& name,
                 std::vector<import_node>& into) {
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : ascii::upper(name.substr(dot + 1));
    record rec;
    rec.source = path;
    rec.type = "host";
    std::string program, made;
    // A name without a dot has an empty extension and ends here too, so `dot` is a real position
    // wherever it is used further down.
    if (!converter_for(im, ext, program, made)) {
        rec.kind = "other";
        rec.result = result::skipped;
        rec.cause = "not an MS-DOS file we convert";
        im.records.push_back(rec);
        return;
    }
    rec.kind.clear();
    for (char c : ext)
        rec.kind += ascii::lower(c);
    std::vector<unsigned char> source;
    const std::string converter = converter_path(program);
    if (converter.empty()) {
        rec.result = result::refused;
        rec.cause = program + " is not beside bvdisk nor on PATH";
    } else if (!read_file(path, source)) {
        rec.result = result::skipped;
        rec.cause = "cannot be read";
    } else {
        rec.size = static_cast<long long>(source.size());
        // The converter's output goes to an anonymous file in memory, so there is no temporary
        // file to remove.
        const int out = ::memfd_create("bvdisk-import", MFD_CLOEXEC);
        const converter_outcome run = run_converter(converter, source, out);
        std::vector<unsigned char> data;
        if (run.started && run.status == 0) {
            // Seeking to the end gives the size of the output; pread then reads from offset 0
            // whatever the file position is.
            const off_t size = ::lseek(out, 0, SEEK_END);
            data.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
            if (size > 0 && ::pread(out, data.data(), data.size(), 0) != size) data.clear();
        }
        if (out >= 0) ::close(out);
        const std::vector<std::string> lines = causes_of(run);
        if (!run.started || run.status != 0) {
            rec.result = result::refused;
            rec.cause = lines.empty() ? "the converter failed" : lines.front();
        } else {
            // A run that succeeded but left messages counts as lossy, and the messages become the
            // record's notes.
            rec.result = lines.empty() ? result::converted : result::lossy;
            rec.notes = lines;
            import_node n;
            n.host = path;
            // The old extension gives way to the new one: "NOTE.TXT" becomes "NOTE.AWP".
            n.typed = name.substr(0, dot) + made;
            n.data = std::move(data);
            im.blocks += file_blocks(n.data.size());
            into.push_back(std::move(n));
        }
    }
    // Refused files make the exit code a failure; skipped ones do not.
    if (rec.result == result::refused) ++im.failures;
    im.records.push_back(rec);
}

// Walks one host folder depth first, adding its files and subfolders to `into` and its own
// directory blocks to the total. Names starting with a dot are passed over, which also keeps "."
// and ".." out of the recursion.
void gather(importer& im, const std::string& dir, std::vector<import_node>& into, int depth) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
    // readdir gives no fixed order; sorting makes the order in the image, and the numbers that
    // unique adds, the same from run to run.
    std::sort(names.begin(), names.end());
    unsigned entries = 0;
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        struct stat sb;
        // lstat does not follow links, so a symbolic link is neither a folder nor a regular file
        // here and is left out. This also rules out loops through links.
        if (::lstat(path.c_str(), &sb) != 0) continue;
        if (S_ISDIR(sb.st_mode)) {
            // Bounds the recursion, and with it the nesting of directories in the image.
            if (depth >= 32) continue;
            import_node sub;
            sub.host = path;
            sub.typed = n;
            sub.directory = true;
            gather(im, path, sub.children, depth + 1);
            into.push_back(std::move(sub));
            ++entries;
        } else if (S_ISREG(sb.st_mode)) {
            const std::size_t before = into.size();
            convert_one(im, path, n, into);
            // Grows by 1 if the file was converted and by 0 otherwise, so skipped files take no
            // directory space.
            entries += static_cast<unsigned>(into.size() - before);
        }
    }
    // 12 entries and the header fit in one block, since 25 / 13 is 1; a 13th entry makes it 26 /
    // 13, which is 2. An empty directory still takes one.
    im.blocks += (entries + 1 + 12) / 13; // a directory's blocks: 13 entries each, its header one
}

// A ProDOS name not yet used in a directory: the name the image gives,
// or that name with a number at its end.
disk::new_file unique(const disk::edit& ed, const import_node& n, std::set<std::string>& used) {
    disk::new_file f = ed.name_for(n.typed, n.directory);
    const std::string base = f.name;
    for (int k = 2; used.count(f.name); ++k) {
        const std::string tail = "." + std::to_string(k);
        // ProDOS names have at most 15 characters, so the base is cut to make room for the number:
        // a second "QUARTERLY.SALES" becomes "QUARTERLY.SAL.2".
        f.name = base.substr(0, std::min<std::size_t>(base.size(), 15 - tail.size())) + tail;
    }
    used.insert(f.name);
    return f;
}

// Writes the nodes into the directory whose key is `dir`, going into each subfolder as soon as it
// is made. The first error stops the whole walk and is passed up unchanged, and the caller then
// discards the work image.
disk::write_result add_all(disk::edit& ed, unsigned dir, const std::vector<import_node>& nodes,
                           const std::string& image_path, std::vector<record>& records) {
    // Names need to differ only within one directory, so each call starts with its own set.
    std::set<std::string> used;
    for (const import_node& n : nodes) {
        const disk::new_file f = unique(ed, n, used);
        const std::string here = image_path.empty() ? f.name : image_path + "/" + f.name;
        disk::write_result r;
        if (n.directory) {
            unsigned key = 0;
            r = ed.make_dir(dir, f, key);
            if (r == disk::write_result::ok) r = add_all(ed, key, n.children, here, records);
        } else {
            r = ed.add_file(dir, f, n.data);
            // The target is set only once the file is in the image; records of skipped and refused
            // files keep an empty one.
            for (record& rec : records)
                if (rec.source == n.host) rec.target = here;
        }
        if (r != disk::write_result::ok) return r;
    }
    return disk::write_result::ok;
}

// Returns a count of 512-byte blocks: "800K" gives 1600, "16M" gives 32768, and a bare number is
// already in blocks. An unknown unit gives 0, which the caller's lower limit turns down.
unsigned long long parse_size(const std::string& s) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(s.c_str(), &end, 10);
    const std::string unit = ascii::upper(end);
    if (unit == "K") return n * 2;
    if (unit == "M") return n * 2048;
    return unit.empty() ? n : 0;
}

} // namespace

int run_import(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first,
               {{'o', "output", true}, {0, "size", true}, {0, "txt", true}, {'q', "quiet", false}},
               a))
        return Exit_usage;
    if (a.operands.size() != 1 || !a.has("output"))
        return complain(Exit_usage, "import needs DIR and -o IMAGE (try --help)");
    importer im;
    const std::string txt = a.value("txt", "awp");
    if (txt != "awp" && txt != "gwp")
        return complain(Exit_usage, "--txt %s: awp or gwp", txt.c_str());
    im.program_for_txt = txt == "gwp" ? "txt2gwp" : "txt2awp";
    const std::string& dir = a.operands[0];
    const std::string image = a.value("output");
    struct stat sb;
    if (::stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode))
        return complain(Exit_failed, "%s: not a folder", dir.c_str());
    // lstat finds a dangling link as well. This check only spares needless conversion; the link
    // call near the end is what guards an existing file.
    if (::lstat(image.c_str(), &sb) == 0)
        return complain(Exit_failed, "%s: exists; give another name", image.c_str());

    std::vector<import_node> nodes;
    gather(im, dir, nodes, 0);
    // The volume: the files, their directories, the boot blocks, the
    // volume directory and the bit map; the smallest floppy that holds it.
    unsigned long long blocks = 0;
    // Boot blocks 2, volume directory 4 and bit map 16: at one bit a block, 16 blocks of 512 bytes
    // cover 65536 blocks, enough for the largest volume allowed here.
    const unsigned long long need = im.blocks + 2 + 4 + 16;
    if (a.has("size")) {
        blocks = parse_size(a.value("size"));
        if (blocks < 16 || blocks > 65535)
            return complain(Exit_usage, "--size %s: 140K, 800K, 32M or a number of blocks",
                            a.value("size").c_str());
    } else {
        // A need of 300 gives 1600 blocks. Above the floppy sizes an eighth is added as free
        // space, so 2000 gives 2250, up to the limit of 65535.
        blocks = need <= 280    ? 280
                 : need <= 1600 ? 1600
                                : std::min<unsigned long long>(need + need / 8, 65535);
    }
    const std::size_t slash = image.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : image.substr(0, slash ? slash : 1);
    const std::string base = image.substr(slash + 1);
    // Kept in the image's own folder because link cannot cross file systems; the process number
    // keeps two runs apart.
    const std::string work = folder + "/.bvdisk-import-" + std::to_string(::getpid()) + "-" + base;
    std::string volname = disk::prodos_name_for(base.substr(0, base.find('.')), true).name;
    if (!disk::valid_prodos_name(volname)) volname = "IMPORT";
    disk::write_result r = disk::format_prodos(work, static_cast<unsigned>(blocks), volname);
    if (r == disk::write_result::ok)
        r = disk::edit_image(work, [&](disk::edit& ed) {
            return add_all(ed, ed.view().root_key(), nodes, "", im.records);
        });
    if (r != disk::write_result::ok) {
        ::unlink(work.c_str());
        return complain(Exit_failed, "%s: %s%s", image.c_str(), write_failure(r),
                        r == disk::write_result::full ? " (give a larger --size)" : "");
    }
    // Named only now, and never over a file that appeared meanwhile.
    if (::link(work.c_str(), image.c_str()) != 0) {
        const int err = errno;
        ::unlink(work.c_str());
        return complain(Exit_failed, "%s: %s", image.c_str(), std::strerror(err));
    }
    ::unlink(work.c_str());

    report_writer report;
    host_tree where;
    // Written after the image has its name, so the report does not point into an image that was
    // never placed. If it cannot be opened, the totals below are still counted.
    if (where.open(folder, false) && report.open(where.root_fd(), Report_name))
        for (record& rec : im.records) {
            if (!rec.target.empty()) rec.target = image + ":" + rec.target;
            report.write(rec);
        }
    for (const record& rec : im.records)
        im.totals.count(rec.kind, rec.result);
    if (!a.has("quiet")) im.totals.print(stdout);
    return finish_output(im.failures ? Exit_failed : Exit_ok);
}

} // namespace bvdisk
