// SPDX-License-Identifier: MIT
// Internals shared by the DOS file services: the drive map, directory
// listings with their 8.3 names, and DOS path resolution.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ascii.h"
#include "platform/dos.h"
#include "platform/dos/dos_aliases.h"

namespace dos::detail {

// Gives a container's memory back now. (`v = {}` would not: it assigns an
// empty list and keeps the room.)
template <class T> void let_go(T& v) {
    T().swap(v);
}

constexpr int Drive_count = 26;

class drive; // dos_drive.h
struct drive_kind;

struct drive_state {
    bool mapped = false;
    std::string root; // host directory or image file; no trailing '/' except for "/"
    // What the root is, once the drive has been entered: made afresh when
    // the root turns out to be of another kind (see enter_drive).
    const drive_kind* kind = nullptr;
    std::shared_ptr<drive> on;
    std::vector<std::string> cwd_host; // the current directory below the root, host names
    std::vector<std::string> cwd_dos;  // the same components as 8.3 names
};

struct dos_state {
    bool initialised = false;
    drive_state drives[Drive_count];
    int current = 2;
    std::string host_start; // the start directory on the host
    critical_error_handler handler = nullptr;
    version_info ver{5, 0};
    // Advanced by every change of directory: a search in a later epoch
    // reads its directory afresh, so sizes and dates rewritten in place show.
    unsigned epoch = 0;
};

dos_state& state(); // initialises from the environment on first use

// True when `drive` is mapped and its host directory can be read. A mapped
// drive that is not ready calls the critical-error handler (once) and sets
// errno; an unmapped one only sets errno.
bool enter_drive(int drive);

std::string host_dir(int drive, const std::vector<std::string>& comps);

// --- names ------------------------------------------------------------------
bool is_dos_char(unsigned char c);       // allowed in an 8.3 name
bool is_valid_83(std::string_view host); // a name DOS could hold as it is
// A name to create on the host from a DOS component: characters kept, cut
// to 8.3. False for an empty name, several dots or a forbidden character.
bool make_new_name(std::string_view given, std::string& out);
void to_fcb(std::string_view name83, char fcb[11]); // "LETTER.AWP" -> "LETTER  AWP"
// The name an FCB form stands for, in `out`: "LETTER  AWP" -> "LETTER.AWP".
std::string_view fcb_name(const char fcb[11], char (&out)[13]);
// The 11-character pattern of a DOS wildcard name ("*.AWP" -> "????????AWP").
void pattern_to_fcb(std::string_view pattern, char fcb[11]);
bool fcb_match(const char pattern[11], const char name[11]);
bool has_wildcards(std::string_view name);
void pack_time(std::time_t t, unsigned short& date, unsigned short& time);

// --- directory listings -----------------------------------------------------
// An entry of a listing, by its place in host directory order. Its host
// and DOS names live in the directory's alias table, once: a listing holds
// a byte of its own per entry, its kind, where its entries are the table's
// names in order (as a directory's first read gives them).
using entry_no = std::uint32_t;
constexpr entry_no No_entry = 0xFFFFFFFFu;

// The details of an entry: a host file's as the host has them now, a disk
// image entry's as the listing holds them.
struct entry_info {
    unsigned char attrib = 0;
    unsigned short ftime = 0, fdate = 0;
    long size = 0;
    file_key file; // the host file
};

struct ci_equal {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

struct listing {
    std::string dir;
    std::shared_ptr<alias_table> names; // the directory's names, kept for the program's life
    dev_t dev = 0;                      // of the directory, or of the image file holding it
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool trusted = false; // the directory had not changed just before the scan
    unsigned epoch = 0;
    unsigned short self_time = 0, self_date = 0;     // for "."
    unsigned short parent_time = 0, parent_date = 0; // for ".."
    // By entry: directory, archive and hidden from the listing (and
    // read-only inside a disk image); the rest of a host file's details
    // are read when asked for.
    std::vector<unsigned char> attribs;
    std::vector<entry_info> details; // a disk image's, by entry; else empty
    // Entry e holds name first + e, unless the entries are not the
    // table's names in order: then ids holds their names, and entry_of by
    // name id their entries (-1 for none).
    name_id first = 0;
    std::vector<name_id> ids;
    std::vector<std::int32_t> entry_of;

    std::size_t count() const { return attribs.size(); } // of entries
    name_id id(entry_no e) const { return ids.empty() ? first + e : ids[e]; }
    unsigned char attrib(entry_no e) const { return attribs[e]; }
    // The DOS name as a search matches it ("LETTER  AWP").
    const char* fcb(entry_no e) const { return names->fcb(id(e)); }
    std::string_view host(entry_no e) const { return names->host(id(e)); }
    std::string dos(entry_no e) const { return names->dos(id(e)); }
    // The entry that holds a name of the table, or No_entry.
    entry_no entry(name_id id) const {
        if (ids.empty()) return id - first < count() ? id - first : No_entry;
        if (id >= entry_of.size() || entry_of[id] < 0) return No_entry;
        return static_cast<entry_no>(entry_of[id]);
    }
};

// Stamps a freshly read listing with the state of what it was read from
// (a directory or an image file), gives its entries their 8.3 names from
// the directory's alias table `names` and indexes them.
// The i-th entry read has the attributes attribs[i] (listing::attribs) and
// the host name ending at ends[i] in `host_bytes`, names back to back, which
// a new table keeps as its own. A disk image's l.details are by entry read,
// and are kept for the entries kept.
void finish_listing(listing& l, std::string&& host_bytes, std::vector<std::uint32_t>&& ends,
                    std::vector<unsigned char>&& attribs, const struct stat& from,
                    std::shared_ptr<alias_table> names);

// The listing of the directory `dir` (a host-like path) on `drive`, kept
// by the drive while what it was read from is unchanged. It holds names
// and kinds; the details of a host file are read when they are asked for
// (entry_details), so they are always the file's own of that moment.
std::shared_ptr<const listing> get_listing(int drive, const std::string& dir);
// `e` of listing `l` with its details as the host has them now (a disk
// image's entries have theirs already). False when the file has gone or
// is neither a file nor a directory any more.
bool entry_details(const listing& l, entry_no e, entry_info& out);
// Drops the listings of `dir` (a host path: on every drive that has it),
// or every drive's.
void forget_listing(const std::string& dir);
void forget_all_listings();
// What a name stands for in a listing: an entry by its 8.3 name (letter
// case ignored), or, for a name that is no 8.3 name, by its host name
// (exact letters first). A DOS name whose file is not in the listing
// (gone, or about to be made) gives its id and no entry: it never falls
// through to another file by its host name.
struct name_lookup {
    entry_no entry = No_entry;
    name_id id = No_name;
};
name_lookup find_name(const listing& l, std::string_view name);
// The entry of exactly this host name, or No_entry.
entry_no find_host_exact(const listing& l, std::string_view host);

// --- paths ------------------------------------------------------------------
enum class want { existing, creatable };

struct resolved {
    int drive = 0;
    std::vector<std::string> host; // components below the drive's root
    std::vector<std::string> dos;
    std::string host_path;
    std::string last_token; // the last component as given (after an 8.3 cut when new)
    bool exists = false;
    bool is_dir = false;
    bool dot_name = false; // the path ended in "." or ".."
    unsigned char attrib = 0;
    long size = 0;                // of an existing file, as its listing has it
    alias_table* names = nullptr; // the last component's directory and name there,
    name_id id = No_name;         // when it has one
};

// Resolves a DOS path. An empty path (or just "X:") is the drive's current
// directory. Sets errno and returns false on failure. For an existing
// name, an alias that a search showed must still name the file it showed
// then. A new name is a DOS name's own host name when the directory ever
// had one under it, else the name as given, cut to 8.3.
bool resolve(const char* path, want mode, resolved& out);
std::string parent_of(const std::string& host_path);
std::string dos_full_path(int drive, const std::vector<std::string>& dos);

// --- disk images as drives (platform/dos/image/) -----------------------------
// What the other DOS services see of them; the rest is the image drive's
// own (image/image_internal.h).
void forget_all_images();

// Host stand-ins for DOS paths inside disk images while a converter runs:
// a private directory (0700) made on first need, removed with everything in
// it when this goes, whatever happened.
class image_stage {
  public:
    image_stage() = default;
    image_stage(const image_stage&) = delete;
    image_stage& operator=(const image_stage&) = delete;
    ~image_stage();
    // The host path to give the program for `r` on an image drive: an
    // existing file copied out under its DOS name, or the place for a new
    // one. False (errno set) when that cannot be had; when the file's bytes
    // could not be read, why() says what is wrong with it.
    bool stand_in(const resolved& r, std::string& host);
    // True when `r` is given as a copy of a file its image holds.
    bool copied_out(const resolved& r) const;
    // A sentence for the user, or empty.
    const char* why() const { return why_; }
    // After a successful run: every file the program made or changed is
    // moved into its image. False (errno set) when one cannot be.
    bool commit();

  private:
    struct staged {
        resolved where;
        std::string host;
        bool existed;
        struct stat before;
    };
    bool make_dir();
    std::string dir_;
    std::vector<staged> files_;
    const char* why_ = "";
};
// Removes what the stage of the run under way holds, from a signal handler
// too (end_running_program), where the stage's own end never comes.
void remove_stage_now();
// Removes the stages a shell killed outright left (see image_stage.cpp);
// each start and each new stage does it.
void sweep_left_stages();

} // namespace dos::detail
