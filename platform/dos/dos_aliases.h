// SPDX-License-Identifier: MIT
// The DOS names of each directory's entries, kept for the life of the
// program. A name once given to a host name stays with that host name,
// whether its file is there or gone; a new host name gets a name of its own
// and never one given before, so a name on the screen keeps meaning the file
// it showed. Host names that are valid 8.3 names keep theirs (upper-cased)
// while no other host name holds it; the others get "~N" aliases in the VFAT
// way, numbered from 1 in sorted host-name order the first time a directory
// is read.
//
// One table per directory, kept by its drive (dos_drive.h) for the drive's
// life (until dos::init starts afresh; one still held lives on, apart) and
// found by the directory's identity: st_dev and st_ino for a host
// directory; any other source of names (a disk image) picks two numbers of
// its own. A table holds its host names back to back in one buffer, in
// the order they were first given to it (the order of their ids; alias
// numbers keep to sorted host-name order), and finds names through two
// open-addressing indexes: about 20 bytes per name plus the name itself,
// and 6 more once it is looked up by host name.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos::detail {

// Equal but for the letter case of a-z.
bool ci_equal_bytes(std::string_view a, std::string_view b);

struct dir_key {
    std::uint64_t dev = 0, ino = 0;
    bool operator==(const dir_key&) const = default;
};

// A file's identity on the host; all zero for "never seen".
struct file_key {
    std::uint64_t dev = 0, ino = 0;
    bool operator==(const file_key&) const = default;
};

// An index of names is probed from the slot its hash's low 32 bits give,
// scaled to the index's size, which need not be a power of two: an index
// is made as big as its names need, not twice that at worst.
constexpr std::size_t index_home(std::uint64_t hash, std::size_t size) {
    return static_cast<std::size_t>((hash & 0xFFFFFFFFu) * size >> 32);
}
constexpr std::size_t index_next(std::size_t i, std::size_t size) {
    return i + 1 == size ? 0 : i + 1;
}

using name_id = std::uint32_t; // a name within its table
constexpr name_id No_name = 0xFFFFFFFFu;

class alias_table {
  public:
    // Names every host name in `hosts` (one directory's entries, any order)
    // that has no name yet: plain names first, then aliases, each in sorted
    // host-name order. ids[i] is the name of hosts[i], or No_name when its
    // alias form has run out of numbers.
    void name_all(std::span<const std::string_view> hosts, std::vector<name_id>& ids);
    // The same for the host names held back to back in `bytes`, the i-th
    // ending at ends[i]. A table that is still empty keeps `bytes` as its
    // own store, so a directory's names are never held twice, and lets
    // `ends` go once it has read them. New host names get ids in the order
    // given, so the names of a directory's first read are 0, 1, 2...: where
    // the i-th has name first + i for every i, `ids` is left empty and that
    // first is given back.
    name_id name_all(std::string&& bytes, std::vector<std::uint32_t>&& ends,
                     std::vector<name_id>& ids);
    // The name of one host name, given now when it has none (a file about
    // to be made). No_name for an empty or over-long host name.
    name_id name_of(std::string_view host);

    name_id find_host(std::string_view host) const; // exactly these bytes
    name_id find_dos(std::string_view dos) const;   // letter case ignored
    // Calls f(id) for every host name equal to `host` but for letter case.
    template <class F> void each_host_like(std::string_view host, F f) const;

    // Valid until the next name is given.
    std::string_view host(name_id id) const { return {names.data() + host_at(id), host_size(id)}; }
    std::string dos(name_id id) const; // upper case
    // The DOS name as a search matches it ("LETTER  AWP").
    const char* fcb(name_id id) const { return records[id].fcb; }
    bool is_alias(name_id id) const; // the DOS name is not the host name itself

    // The file a directory search last showed under a name.
    void note_seen(name_id id, file_key file);
    file_key seen(name_id id) const;

    // The host file was renamed to the same name in other letters: the
    // name goes with it, unless that host name has a name of its own.
    void recase(name_id id, std::string_view host);

    std::size_t size() const { return records.size(); }
    std::size_t bytes() const; // held on the heap, about

  private:
    static std::uint64_t hash_of(std::string_view s);
    // Twelve bytes a name: the DOS name in its FCB form (its first byte 0
    // while it has none: a host name given twice, or one that could not be
    // named).
    struct record {
        char fcb[11];
        std::uint8_t info; // Alias_bit
    };
    static constexpr std::uint8_t Alias_bit = 0x80;
    bool named(name_id id) const { return records[id].fcb[0] != 0; }
    // Host names lie in `names` in id order, so a name's place is the sum
    // of the lengths before it from the place of its group of 16 on. A
    // group holding a name of Long_host bytes or more keeps its places
    // whole instead (long_groups).
    static constexpr std::uint8_t Long_host = 0xFF;
    static constexpr unsigned Group_bits = 4, Group = 1u << Group_bits;
    std::size_t host_at(name_id id) const {
        const unsigned k = id & (Group - 1);
        const std::size_t at = starts[id >> Group_bits];
        if (k == 0) return at;
        const std::uint8_t* len = lengths.data() + (id - k);
        if constexpr (std::endian::native == std::endian::little) {
            // The group's lengths as two words, those from k on masked off.
            std::uint64_t w[2];
            std::memcpy(w, len, sizeof w);
            const std::uint64_t keep0 = k >= 8 ? ~0ULL : (1ULL << 8 * k) - 1;
            const std::uint64_t keep1 = k <= 8 ? 0 : (1ULL << 8 * (k - 8)) - 1;
            if (has_long(w[0], keep0) || has_long(w[1], keep1))
                return long_groups.at(id >> Group_bits)[k];
            return at + byte_sum(w[0] & keep0) + byte_sum(w[1] & keep1);
        }
        std::size_t sum = at;
        for (unsigned j = 0; j < k; ++j) {
            if (len[j] == Long_host) return long_groups.at(id >> Group_bits)[k];
            sum += len[j];
        }
        return sum;
    }
    // Whether a byte of `w` that `keep` keeps is Long_host.
    static bool has_long(std::uint64_t w, std::uint64_t keep) {
        const std::uint64_t zero_where_long = ~w | ~keep;
        return ((zero_where_long - 0x0101010101010101ULL) & ~zero_where_long &
                0x8080808080808080ULL) != 0;
    }
    static std::size_t byte_sum(std::uint64_t w) {
        w = (w & 0x00FF00FF00FF00FFULL) + (w >> 8 & 0x00FF00FF00FF00FFULL);
        return (w * 0x0001000100010001ULL) >> 48;
    }
    // Asks for what finds a host name's place to be fetched now.
    void prefetch_place(name_id id) const {
        __builtin_prefetch(&starts[id >> Group_bits]);
        __builtin_prefetch(&lengths[id & ~(Group - 1)]);
    }
    std::size_t host_size(name_id id) const {
        if (lengths[id] != Long_host) return lengths[id];
        const auto& group = long_groups.at(id >> Group_bits);
        return group[(id & (Group - 1)) + 1] - group[id & (Group - 1)];
    }
    std::string_view dos_text(name_id id, char (&buf)[13]) const;
    // An index slot holds id + 1 in its low bits and, above them, the top
    // bits of the name's hash, so that a probe passes other names without
    // reading their records; 0 is a free slot. A table too big for the
    // tag's room keeps ids alone.
    std::uint32_t slot_for(name_id id, std::uint64_t hash) const;
    bool slot_may_be(std::uint32_t slot, std::uint64_t hash) const;
    name_id id_in(std::uint32_t slot) const { return (slot & id_mask) - 1; }
    void index(std::vector<std::uint32_t>& where, name_id id, std::uint64_t hash) const;
    const std::vector<std::uint32_t>& host_index() const;
    void index_hosts(name_id from) const;
    std::size_t dos_slot(std::string_view dos, std::uint64_t hash, name_id& found) const;
    void add_host(std::size_t at, std::size_t len);
    void give(name_id id, std::string_view dos, bool alias, std::size_t at, std::uint64_t hash);
    void make_room(std::size_t want);
    struct sort_place; // a host name waiting for its alias (dos_aliases.cpp)
    using same_pair = std::pair<name_id, name_id>; // a host name given again, and its first
    struct host_of_id;
    void name_fresh(name_id first, std::vector<same_pair>& twice);
    void name_aliases(std::vector<sort_place>& places, std::vector<same_pair>& twice);
    name_id name_given(name_id first, std::vector<name_id>& ids, std::vector<same_pair>& twice);

    std::string names;           // every host name, back to back, in id order
    std::vector<record> records; // by name_id
    // The lengths of the host names by name_id (or Long_host), in whole groups.
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> starts; // of the host names of each group
    // The places of a group's host names, and the end of the last.
    std::unordered_map<std::uint32_t, std::array<std::uint32_t, Group + 1>> long_groups;
    // The index by host name is made when first asked for: a directory
    // read once and shown is looked up by its DOS names alone.
    mutable std::vector<std::uint32_t> hosts;
    std::vector<std::uint32_t> doses; // index by DOS name
    std::uint32_t id_mask = 0x00FFFFFF;
    // The next number to try for each alias form ("MYLETT.AWP"): numbers
    // only go up, so none is given twice.
    std::unordered_map<std::string, std::uint32_t> next_number;
    std::unordered_map<name_id, file_key> seen_files;
};

template <class F> void alias_table::each_host_like(std::string_view host, F f) const {
    const std::vector<std::uint32_t>& hosts = host_index();
    if (hosts.empty()) return;
    const std::uint64_t h = hash_of(host);
    for (std::size_t i = index_home(h, hosts.size()); hosts[i] != 0;
         i = index_next(i, hosts.size()))
        if (slot_may_be(hosts[i], h) && ci_equal_bytes(this->host(id_in(hosts[i])), host))
            f(id_in(hosts[i]));
}

} // namespace dos::detail
