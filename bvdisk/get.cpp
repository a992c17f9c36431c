// SPDX-License-Identifier: MIT
// bvdisk get IMAGE:PATH... [DEST|-] [-R] [-f]: data forks, raw, to a host
// file, into a host folder (a directory whole with -R), or to standard
// output. Every name made on the host is made safe and every folder opened
// without following links, so nothing lands outside DEST.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/host_files.h"
#include "bvdisk/host_names.h"
#include "bvdisk/location.h"
#include "common/write_all.h"

namespace bvdisk {

namespace {

// Finds each source in its opened volume and copies its bytes to standard output, to one named
// host file or into a tree of folders. run_get settles the kind of destination once, then loops
// over the sources; a directory goes to get_tree, which recurses and hands each plain file to
// get_file. This struct carries what they share: the options, the current volume and the count of
// failures. The volume pointer refers to a local of the current pass of that loop, so it must be
// set anew for each source. A failure is counted and the work goes on; the count decides the exit
// code.
struct getter {
    const opened_volume* v = nullptr;
    std::string image;
    bool replace = false;
    bool recursive = false;
    int failures = 0;
};

void fail(getter& g, const std::string& what, const std::string& why) {
    complain(0, "%s: %s", what.c_str(), why.c_str());
    ++g.failures;
}

void get_file(getter& g, const item& it, const std::string& path, int dirfd,
              const std::string& name) {
    std::vector<unsigned char> data;
    std::string why;
    // The whole fork is read into memory before the host is touched, so an item that cannot be
    // read leaves no file behind.
    if (!read_item(*g.v, it, data, why)) return fail(g, g.image + ":" + path, why);
    if (!write_host_file(dirfd, name, data, g.replace, false))
        fail(g, name, errno == EEXIST ? "exists (give -f to replace it)" : std::strerror(errno));
}

// `parts` is one stack shared by the whole recursion: a folder name is pushed before going down
// and popped after, so each level finds it as it left it. The early return comes before any push
// and keeps that balance.
void get_tree(getter& g, const item& dir, const std::string& path, const host_tree& dest,
              std::vector<std::string>& parts) {
    const int dirfd = dest.open_dir(parts);
    if (dirfd < 0)
        return fail(g, path, std::string("cannot make the folder: ") + std::strerror(errno));
    std::vector<item> items;
    bool damaged = false;
    // A damaged directory counts as a failure, but the entries that could be listed are still
    // copied.
    if (!list_items(*g.v, dir, items, damaged) || damaged)
        fail(g, g.image + ":" + path, "the directory is damaged");
    for (const item& it : items) {
        const std::string sub = path.empty() ? it.shown : path + "/" + it.shown;
        const std::string name = host_name_for(it.shown, it.file_type, it.directory);
        if (it.directory) {
            parts.push_back(name);
            get_tree(g, it, sub, dest, parts);
            parts.pop_back();
        } else {
            get_file(g, it, sub, dirfd, name);
        }
    }
    ::close(dirfd);
}

bool is_dir(const std::string& path) {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

} // namespace

int run_get(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {{'R', "recursive", false}, {'f', "force", false}}, a))
        return Exit_usage;
    if (a.operands.empty()) return complain(Exit_usage, "get needs IMAGE:PATH (try --help)");
    std::vector<std::string> sources = a.operands;
    std::string dest = ".";
    if (sources.size() > 1) {
        // With two or more operands the last is the destination: "A.PO:X A.PO:Y out" leaves two
        // sources and DEST "out". A single operand goes to the current folder.
        dest = sources.back();
        sources.pop_back();
    }
    const bool to_stdout = dest == "-";
    if (to_stdout && (sources.size() != 1 || a.has("recursive")))
        return complain(Exit_usage, "only one file goes to standard output");

    getter g;
    g.replace = a.has("force");
    g.recursive = a.has("recursive");
    // Several files, or a directory, go into the folder DEST (made if need be).
    const bool into_folder = is_dir(dest) || sources.size() > 1 || g.recursive;
    host_tree tree;
    if (!to_stdout && into_folder && !tree.open(dest, true))
        return complain(Exit_failed, "%s: %s", dest.c_str(), std::strerror(errno));

    for (const std::string& src : sources) {
        std::string path, why;
        split_location(src, g.image, path);
        opened_volume v;
        if (!open_location(g.image, v, why)) {
            fail(g, g.image, why);
            continue;
        }
        g.v = &v;
        item it;
        if (!find_item(v, path, it, why)) {
            fail(g, g.image, why);
            continue;
        }
        if (to_stdout) {
            std::vector<unsigned char> data;
            if (!read_item(v, it, data, why))
                fail(g, src, why);
            else if (!io::write_all(STDOUT_FILENO, data.data(), data.size()))
                fail(g, "standard output", std::strerror(errno));
            continue;
        }
        if (it.directory) {
            if (!g.recursive) {
                fail(g, src, "is a directory (give -R to get it whole)");
                continue;
            }
            std::vector<std::string> parts;
            // An item with an empty name adds no folder of its own, so its contents land directly
            // in DEST.
            if (!it.name.empty()) parts.push_back(host_name_for(it.shown, it.file_type, true));
            get_tree(g, it, path, tree, parts);
            continue;
        }
        if (into_folder) {
            get_file(g, it, path, tree.root_fd(), host_name_for(it.shown, it.file_type, false));
            continue;
        }
        // One file to a host path the user named: its folder is theirs to choose.
        const std::size_t slash = dest.rfind('/');
        // "out/note" splits into the folder "out/" and the name "note". Without a slash, rfind
        // gives npos, and npos + 1 wraps to 0, so the substr below takes all of `dest` as the
        // name.
        const std::string folder = slash == std::string::npos ? "." : dest.substr(0, slash + 1);
        host_tree parent;
        if (!parent.open(folder, false)) {
            fail(g, folder, std::strerror(errno));
            continue;
        }
        get_file(g, it, path, parent.root_fd(), dest.substr(slash + 1));
    }
    return g.failures ? Exit_failed : Exit_ok;
}

} // namespace bvdisk
