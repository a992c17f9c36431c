// SPDX-License-Identifier: MIT
// findfirst/findnext: DOS wildcard search by 8.3 name and attribute over a
// directory listing, in host directory order, with "." and ".." first in
// a sub-directory.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_internal.h"

namespace dos {
namespace detail {
namespace {

constexpr int Slot_bits = 5;
constexpr int Slot_count = 1 << Slot_bits;
constexpr unsigned Generation_mask = 0x3FFFFFF; // keeps a handle positive

// A search pattern as masks over the eleven bytes of an FCB name: a
// listing of a million entries is matched eight bytes at a time.
struct fcb_mask {
    std::uint64_t head_mask = 0, head = 0; // bytes 0-7
    std::uint32_t tail_mask = 0, tail = 0; // bytes 8-10
};

fcb_mask mask_of(const char pattern[11]) {
    unsigned char mask[12] = {}, want[12] = {};
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?') {
            mask[i] = 0xFF;
            want[i] = static_cast<unsigned char>(pattern[i]);
        }
    fcb_mask m;
    std::memcpy(&m.head_mask, mask, 8);
    std::memcpy(&m.head, want, 8);
    std::memcpy(&m.tail_mask, mask + 8, 4);
    std::memcpy(&m.tail, want + 8, 4);
    return m;
}

bool matches(const fcb_mask& m, const char fcb[11]) {
    std::uint64_t head;
    std::uint32_t tail = 0;
    std::memcpy(&head, fcb, 8);
    std::memcpy(&tail, fcb + 8, 3);
    return ((head & m.head_mask) ^ m.head) == 0 && ((tail & m.tail_mask) ^ m.tail) == 0;
}

struct search {
    std::shared_ptr<const listing> l;
    char pattern[11];
    fcb_mask mask; // the pattern's, for the entries
    int attrib = 0;
    int pos = 0;                   // next position: 0 ".", 1 "..", 2 + i entry i
    bool dots = false;             // a sub-directory: "." and ".." are listed
    entry_no only = No_entry;      // a name without wildcards: that entry alone
    bool names_only = false;       // details wait for finddetails
    bool directories_only = false; // files are left out
    entry_no last = No_entry;      // the entry last handed out
    bool active = false;
    unsigned generation = 0;
};

std::array<search, Slot_count> slots;
int next_slot = 0;

bool wanted(unsigned char entry, int asked) {
    constexpr unsigned char special = FA_HIDDEN | FA_SYSTEM | FA_DIREC;
    return (entry & special & ~asked) == 0;
}

void fill(ffblk* b, std::string_view name, unsigned char attrib, unsigned short date,
          unsigned short time, long size) {
    b->ff_attrib = attrib;
    b->ff_fdate = date;
    b->ff_ftime = time;
    b->ff_fsize = size;
    const std::size_t n = std::min(name.size(), sizeof b->ff_name - 1);
    std::memcpy(b->ff_name, name.data(), n);
    b->ff_name[n] = '\0';
}

// The DOS name of an entry from its FCB form ("LETTER  AWP" -> "LETTER.AWP").
std::string_view name_of(const listing& l, entry_no e, char (&buf)[13]) {
    return fcb_name(l.fcb(e), buf);
}

// Hands an entry out with its details; its name now stands for that file.
// False when the file has gone or no longer fits the search's attribute.
bool show(const search& s, entry_no e, ffblk* b) {
    entry_info now;
    if (!entry_details(*s.l, e, now) || !wanted(now.attrib, s.attrib)) return false;
    s.l->names->note_seen(s.l->id(e), now.file);
    char buf[13];
    fill(b, name_of(*s.l, e, buf), now.attrib, now.fdate, now.ftime, now.size);
    return true;
}

// Hands an entry out as the search asks: by name and kind alone, or whole.
bool hand_out(search& s, entry_no e, ffblk* b) {
    s.last = e;
    if (!s.names_only) return show(s, e, b);
    char buf[13];
    fill(b, name_of(*s.l, e, buf), s.l->attrib(e) & ~FA_RDONLY, 0, 0, 0);
    return true;
}

int step(search& s, ffblk* b) {
    if (s.only != No_entry) {
        const entry_no e = s.only;
        s.only = No_entry;
        s.pos = 2 + static_cast<int>(s.l->count()); // the next step ends the search
        if (hand_out(s, e, b)) return 0;
    }
    const listing& l = *s.l;
    const int total = 2 + static_cast<int>(l.count());
    while (s.pos < total) {
        const int p = s.pos++;
        if (p < 2) {
            if (!s.dots || !(s.attrib & FA_DIREC)) continue;
            const char* name = p == 0 ? "." : "..";
            char fcb[11];
            to_fcb(name, fcb);
            if (!fcb_match(s.pattern, fcb)) continue;
            s.last = No_entry; // "." and ".." come with their details
            if (p == 0)
                fill(b, name, FA_DIREC, l.self_date, l.self_time, 0);
            else
                fill(b, name, FA_DIREC, l.parent_date, l.parent_time, 0);
            return 0;
        }
        const auto e = static_cast<entry_no>(p - 2);
        const unsigned char attrib = l.attrib(e);
        if (s.directories_only && !(attrib & FA_DIREC)) continue;
        if (!wanted(attrib, s.attrib) || !matches(s.mask, l.fcb(e))) continue;
        if (hand_out(s, e, b)) return 0;
    }
    s.active = false;
    s.l.reset();
    return -1;
}

} // namespace
} // namespace detail

using namespace detail;

int findfirst(const char* pattern, ffblk* block, int attrib) {
    if (!pattern || !block) {
        errno = EINVAL;
        return -1;
    }
    block->ff_handle = -1;
    // Split off the name: after the last separator, or after "X:".
    const char* name = pattern;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/' || (p == pattern + 1 && *p == ':')) name = p + 1;
    const std::string dir(pattern, name);
    if (!*name) {
        errno = ENOENT;
        return -1;
    }
    if (std::strlen(pattern) >= static_cast<std::size_t>(Max_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    resolved r;
    if (!resolve(dir.c_str(), want::existing, r)) return -1;
    if (!r.is_dir) {
        errno = ENOENT;
        return -1;
    }
    auto l = get_listing(r.drive, r.host_path);
    if (!l) return -1;

    const int slot = next_slot;
    next_slot = (next_slot + 1) % Slot_count;
    search& s = slots[slot];
    const unsigned generation = s.generation + 1;
    s = search{};
    s.generation = generation;
    s.l = std::move(l);
    s.attrib = attrib & 0xFF;
    s.names_only = (attrib & Find_names_only) != 0;
    s.directories_only = (attrib & Find_directories_only) != 0 && (attrib & FA_DIREC) != 0;
    s.dots = !r.host.empty();
    s.active = true;
    const std::string_view n(name);
    if (has_wildcards(n)) {
        pattern_to_fcb(n, s.pattern);
        s.mask = mask_of(s.pattern);
    } else if (n == "." || n == "..") {
        to_fcb(n, s.pattern);
        s.mask = mask_of(s.pattern);
    } else {
        // A plain name finds its entry by either name, if the attribute allows it.
        const entry_no e = find_name(*s.l, n).entry;
        if (e == No_entry || !wanted(s.l->attrib(e), s.attrib)) {
            s.active = false;
            s.l.reset();
            errno = ENOENT;
            return -1;
        }
        s.only = e;
    }
    block->ff_handle = static_cast<int>((s.generation & Generation_mask) << Slot_bits |
                                        static_cast<unsigned>(slot));
    const int result = step(s, block);
    if (result != 0) errno = ENOENT;
    return result;
}

namespace {

search* search_of(const ffblk* block) {
    if (!block || block->ff_handle < 0) return nullptr;
    const unsigned h = static_cast<unsigned>(block->ff_handle);
    search& s = slots[h & (Slot_count - 1)];
    if (!s.active || (s.generation & Generation_mask) != h >> Slot_bits) return nullptr;
    return &s;
}

} // namespace

int findnext(ffblk* block) {
    search* s = search_of(block);
    if (!s) {
        errno = ENOENT;
        return -1;
    }
    const int result = step(*s, block);
    if (result != 0) errno = ENOENT;
    return result;
}

int finddetails(ffblk* block) {
    search* s = search_of(block);
    if (!s) {
        errno = ENOENT;
        return -1;
    }
    if (s->last == No_entry) return 0; // "." and "..": whole already
    if (show(*s, s->last, block)) return 0;
    errno = ENOENT;
    return -1;
}

} // namespace dos
