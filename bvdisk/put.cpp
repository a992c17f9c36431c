// SPDX-License-Identifier: MIT
// bvdisk put IMAGE[:DIR] FILE... [--type T] [--aux A] [-f]: host files
// copied into a directory of an image, named and typed as the shell names
// and types them (the type from the extension), in one edit: all of them
// or, when one cannot go in, none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "bvdisk/command_line.h"
#include "bvdisk/commands.h"
#include "bvdisk/location.h"
#include "bvdisk/type_names.h"
#include "bvdisk/write_messages.h"
#include "disks/edit.h"

namespace bvdisk {

namespace {

// Reads host files into memory and adds them to one directory of a disk image. The command line is
// checked first, then every file is read, and only then does the image edit start, so a bad option
// or unreadable file stops the run before the image is touched. The edit callback finds the
// directory and adds the files in turn, stopping at the first failure; it shares two strings with
// the code after it, which builds the error message from them.
struct host_file {
    std::string path, base;
    std::vector<unsigned char> data;
    disk::date_time modified;
};

bool read_host(const std::string& path, host_file& f, std::string& why) {
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the fstat below then turns
    // it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sb;
    if (fd < 0 || ::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) ||
        sb.st_size > disk::Max_image_bytes) {
        why = fd < 0 ? std::strerror(errno) : "is not a regular file of at most 32 MB";
        if (fd >= 0) ::close(fd);
        return false;
    }
    f.data.resize(static_cast<std::size_t>(sb.st_size));
    const bool ok =
        ::pread(fd, f.data.data(), f.data.size(), 0) == static_cast<ssize_t>(f.data.size());
    why = std::strerror(errno);
    ::close(fd);
    std::tm t{};
    ::localtime_r(&sb.st_mtime, &t);
    // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and is
    // stored as 2024 and 3.
    f.modified = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
    return ok;
}

} // namespace

int run_put(int argc, char** argv, int first) {
    arguments a;
    if (!parse(argc, argv, first, {{0, "type", true}, {0, "aux", true}, {'f', "force", false}}, a))
        return Exit_usage;
    if (a.operands.size() < 2)
        return complain(Exit_usage, "put needs IMAGE[:DIR] FILE... (try --help)");
    std::optional<unsigned> type, aux;
    // The test is whether a value came back, not what it is, so $00 is accepted.
    if (a.has("type") && !(type = parse_type(a.value("type"), 0xFF)))
        return complain(Exit_usage, "--type %s: a ProDOS type (AWP, $1A, 26)",
                        a.value("type").c_str());
    // The wider limit also makes parse_type ignore type names, so --aux AWP is refused.
    if (a.has("aux") && !(aux = parse_type(a.value("aux"), 0xFFFF)))
        return complain(Exit_usage, "--aux %s: a number up to $FFFF", a.value("aux").c_str());
    std::string image, dir;
    split_location(a.operands[0], image, dir);
    std::vector<host_file> files;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        host_file f;
        f.path = a.operands[i];
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path.
        f.base = f.path.substr(f.path.rfind('/') + 1);
        std::string why;
        if (!read_host(f.path, f, why))
            return complain(Exit_failed, "%s: %s", f.path.c_str(), why.c_str());
        files.push_back(std::move(f));
    }
    const bool replace = a.has("force");
    std::string failed_on, why;
    const disk::write_result r = disk::edit_image(image, [&](disk::edit& ed) {
        item d;
        if (!find_item(ed.view(), dir, d, why) || !d.directory) {
            if (why.empty()) why = dir + " is not a directory";
            return disk::write_result::not_found;
        }
        for (const host_file& f : files) {
            failed_on = f.path;
            disk::new_file n = ed.name_for(f.base, false);
            // The options override what name_for chose, and apply to every file of the run.
            if (type) n.file_type = static_cast<unsigned char>(*type);
            if (aux) n.aux_type = static_cast<unsigned short>(*aux);
            n.modified = f.modified;
            disk::write_result w = ed.add_file(d.key, n, f.data);
            if (w == disk::write_result::exists && replace) {
                // The old entry goes only after add_file has reported the clash; if the removal or
                // the second add fails, the whole edit ends with that result.
                w = ed.remove(d.key, n.name);
                if (w == disk::write_result::ok) w = ed.add_file(d.key, n, f.data);
            }
            if (w != disk::write_result::ok) {
                if (w == disk::write_result::exists)
                    why = n.name + " is there already (give -f to replace it)";
                return w;
            }
        }
        // Cleared so that a failure after the last file is reported against the image alone.
        failed_on.clear();
        return disk::write_result::ok;
    });
    if (r == disk::write_result::ok) return Exit_ok;
    if (why.empty()) why = write_failure(r);
    return complain(Exit_failed, "%s%s%s: %s; nothing was written", image.c_str(),
                    failed_on.empty() ? "" : ": ", failed_on.c_str(), why.c_str());
}

} // namespace bvdisk
