// SPDX-License-Identifier: MIT
// The drive map: letters over host directories and image files, the
// current drive and the current directory of each drive, the drive of each
// letter (dos_drive.h), readiness and the critical-error hook.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ascii.h"
#include "platform/dos/dos_drive.h"

namespace dos {
namespace detail {
namespace {

dos_state the_state;

// Collapses repeated slashes and drops a trailing one ("/srv//apple/" -> "/srv/apple").
std::string tidy_host_path(std::string_view p) {
    std::string out;
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// One item of a drive map as it can be shown in a one-line message: cut
// short, control characters as '?'.
std::string shown(std::string_view item) {
    std::string out;
    for (char c : item.substr(0, 60))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (item.size() > 60) out += "...";
    return out;
}

// Parses "A=/media/floppy;C=/;D=/srv/apple": items of a letter, '=' and an
// absolute path, split by ';' (empty items are allowed, as long as one
// item is not). What a path names is not checked here: a missing one is a
// drive that is not ready. False when malformed, with `why` naming the
// item at fault.
bool parse_drive_map(const char* spec, drive_state (&drives)[Drive_count], std::string& why) {
    std::string_view rest(spec);
    if (!rest.empty() && rest.find_first_not_of(';') == std::string_view::npos) {
        why = "\"" + shown(rest) + "\" maps no drive";
        return false;
    }
    while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        std::string_view item = rest.substr(0, semi);
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        if (item.empty()) continue;
        char letter = item[0];
        letter = ascii::upper(letter);
        if (letter < 'A' || letter > 'Z' || item.size() < 2 || item[1] != '=') {
            why = "\"" + shown(item) + "\" is not a letter, \"=\" and a path";
            return false;
        }
        if (item.size() < 3 || item[2] != '/') {
            why = "\"" + shown(item) + "\" needs an absolute path";
            return false;
        }
        drive_state& d = drives[letter - 'A'];
        if (d.mapped) {
            why = "\"" + shown(item) + "\" maps " + letter + ": a second time";
            return false;
        }
        d.mapped = true;
        d.root = tidy_host_path(item.substr(2));
    }
    return true;
}

std::string real_or_tidy(const std::string& p) {
    char buf[PATH_MAX];
    if (::realpath(p.c_str(), buf)) return buf;
    return tidy_host_path(p);
}

// The components of `path` below `root` when root is a prefix of it.
bool below(const std::string& root, const std::string& path, std::vector<std::string>& comps) {
    if (root != "/") {
        if (path.compare(0, root.size(), root) != 0) return false;
        if (path.size() > root.size() && path[root.size()] != '/') return false;
    }
    comps.clear();
    std::size_t i = root == "/" ? 1 : root.size() + 1;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) comps.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return true;
}

// The 8.3 names of host components below a drive's root; false when one of
// them cannot be listed or the DOS path would be too long.
bool dos_names_of(int drive, const std::vector<std::string>& comps, std::vector<std::string>& dos) {
    dos.clear();
    std::vector<std::string> walked;
    for (const std::string& c : comps) {
        auto l = get_listing(drive, host_dir(drive, walked));
        if (!l) return false;
        const entry_no e = find_host_exact(*l, c);
        if (e == No_entry || !(l->attrib(e) & FA_DIREC)) return false;
        walked.push_back(c);
        dos.emplace_back(l->dos(e));
    }
    return static_cast<int>(dos_full_path(drive, dos).size()) < Max_path;
}

// Puts the start directory on the drive whose root holds it best, or maps
// the first free letter from C: to it.
void place_start(dos_state& s) {
    int best = -1;
    std::size_t best_len = 0;
    std::vector<std::string> best_comps, comps;
    for (int d = 0; d < Drive_count; ++d) {
        if (!s.drives[d].mapped) continue;
        const std::string root = real_or_tidy(s.drives[d].root);
        if (below(root, s.host_start, comps) && (best < 0 || root.size() > best_len)) {
            best = d;
            best_len = root.size();
            best_comps = comps;
        }
    }
    std::vector<std::string> dos;
    if (best >= 0 && dos_names_of(best, best_comps, dos)) {
        s.current = best;
        s.drives[best].cwd_host = best_comps;
        s.drives[best].cwd_dos = dos;
        return;
    }
    for (int d = 2; d < Drive_count; ++d) {
        if (s.drives[d].mapped) continue;
        s.drives[d].mapped = true;
        s.drives[d].root = s.host_start;
        s.current = d;
        return;
    }
    // Every letter taken: stay on the first mapped drive, at its root.
    for (int d = 0; d < Drive_count; ++d)
        if (s.drives[d].mapped) {
            s.current = d;
            return;
        }
}

} // namespace

dos_state& state() {
    if (!the_state.initialised) dos::init();
    return the_state;
}

std::string host_dir(int drive, const std::vector<std::string>& comps) {
    std::string p = the_state.drives[drive].root;
    for (const std::string& c : comps) {
        if (p.empty() || p.back() != '/') p += '/';
        p += c;
    }
    return p;
}

std::string dos_full_path(int drive, const std::vector<std::string>& dos) {
    std::string p;
    p += static_cast<char>('A' + drive);
    p += ":\\";
    for (std::size_t i = 0; i < dos.size(); ++i) {
        if (i) p += '\\';
        p += dos[i];
    }
    return p;
}

bool enter_drive(int drive) {
    dos_state& s = state();
    if (drive < 0 || drive >= Drive_count || !s.drives[drive].mapped) {
        errno = ENODEV;
        return false;
    }
    struct stat sb;
    drive_state& d = s.drives[drive];
    if (::stat(d.root.c_str(), &sb) == 0) {
        // The root may be another kind of thing than last time (a medium
        // mounted, an image put where a directory was): a drive of that kind.
        const drive_kind* kind = kind_for(d.root, sb);
        if (kind && kind != d.kind) {
            d.kind = kind;
            d.on = kind->make(drive, d.root);
        }
        if (kind && d.on->ready(sb)) return true;
    }
    if (s.handler) s.handler();
    errno = EIO;
    return false;
}

drive& drive_of(int letter) {
    drive_state& d = state().drives[letter];
    if (!d.on) {
        // Not entered yet: what the root is now, else a host directory
        // (which is not ready while it is missing).
        struct stat sb;
        const drive_kind* kind = ::stat(d.root.c_str(), &sb) == 0 ? kind_for(d.root, sb) : nullptr;
        d.kind = kind ? kind : &host_directory_drive;
        d.on = d.kind->make(letter, d.root);
    }
    return *d.on;
}

} // namespace detail

using namespace detail;

void init(const char* drives, const char* host_start) {
    dos_state& s = the_state;
    // Every drive goes, and with it its listings and names.
    for (drive_state& d : s.drives)
        d = drive_state{};
    forget_all_images();
    s.initialised = true; // the listings used below must not start another init

    // The program itself refuses a malformed map before it starts
    // (check_drive_map); whoever did not ask gets the default.
    const char* spec = drives ? drives : std::getenv("BIVERT_DRIVES");
    std::string why;
    if (spec && *spec && !parse_drive_map(spec, s.drives, why)) {
        std::fprintf(stderr, "bivert: BIVERT_DRIVES: %s; using C=/\n", why.c_str());
        for (drive_state& d : s.drives)
            d = drive_state{};
    }
    bool any = false;
    for (const drive_state& d : s.drives)
        any = any || d.mapped;
    if (!any) {
        s.drives[2].mapped = true;
        s.drives[2].root = "/";
    }

    std::string start;
    if (host_start) {
        start = host_start;
    } else {
        char buf[PATH_MAX];
        start = ::getcwd(buf, sizeof buf) ? buf : "/";
    }
    s.host_start = real_or_tidy(start);
    s.current = 2;
    place_start(s);
    ++s.epoch;
    // A copy of a user's file a killed shell left for a converter goes
    // now, whether or not a disk image is used this time.
    sweep_left_stages();
}

bool check_drive_map(const char* drives, char* why, int why_size) {
    const char* spec = drives ? drives : std::getenv("BIVERT_DRIVES");
    drive_state scratch[Drive_count];
    std::string fault;
    if (!spec || parse_drive_map(spec, scratch, fault)) return true;
    if (why && why_size > 0)
        std::snprintf(why, static_cast<std::size_t>(why_size), "%s", fault.c_str());
    return false;
}

int getdisk() {
    return state().current;
}

int setdisk(int drive) {
    dos_state& s = state();
    if (drive >= 0 && drive < Drive_count && s.drives[drive].mapped) s.current = drive;
    return Drive_count;
}

drive_table query_drives() {
    dos_state& s = state();
    drive_table t{};
    for (int d = 0; d < Drive_count; ++d)
        t.in_use[d] = s.drives[d].mapped ? 1 : 0;
    // Every letter A: to Z: exists, as with LASTDRIVE=Z.
    t.letters = Drive_count;
    t.floppies = t.in_use[0] + t.in_use[1];
    t.single_floppy_as = (t.floppies == 1 && t.in_use[1]) ? 1 : 0;
    return t;
}

version_info version() {
    return state().ver;
}

void set_version(int major, int minor) {
    state().ver = version_info{major, minor};
}

void set_critical_error_handler(critical_error_handler handler) {
    state().handler = handler;
}

} // namespace dos
