// SPDX-License-Identifier: MIT
// The DOS names of each directory, given once and kept for the life of
// the program (see dos_aliases.h).
#include "platform/dos/dos_aliases.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/ascii.h"
#include "platform/dos/dos_internal.h"

namespace dos::detail {

namespace {

constexpr std::uint32_t Last_number = 999999; // "~999999" leaves one letter of the name
constexpr std::size_t Longest_host = 0xFFFF;

// Writes the alias form of host text to `out`: letters upper-cased, blanks
// dropped, anything DOS cannot hold as '_' (one per UTF-8 character), at
// most `max` characters. Gives how many.
std::size_t alias_part(std::string_view s, std::size_t max, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size() && n < max; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ') continue;
        if (c >= 0xC0) {
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
                ++i;
            out[n++] = '_';
        } else if (is_dos_char(c)) {
            out[n++] = ascii::upper(static_cast<char>(c));
        } else {
            out[n++] = '_';
        }
    }
    return n;
}

// The index lookups of a directory's names miss the cache; they are made
// in rounds of this many, the slots of a round fetched before it is used.
constexpr std::size_t Round = 32;

void prefetch_slot(const std::vector<std::uint32_t>& index, std::uint64_t hash) {
    __builtin_prefetch(&index[index_home(hash, index.size())]);
}

} // namespace

bool ci_equal_bytes(std::string_view a, std::string_view b) {
    return ci_equal{}(a, b);
}

// Both indexes hash without letter case: a DOS name is looked up so, and a
// host name renamed to other letters keeps its slot.
std::uint64_t alias_table::hash_of(std::string_view s) {
    // Eight bytes at a time, bit 5 of every byte cleared: a and A hash
    // alike (so do a few other pairs, which the comparison then tells apart).
    constexpr std::uint64_t fold = 0xDFDFDFDFDFDFDFDFULL;
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ (w & fold)) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ (w & fold)) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    return h;
}

std::uint32_t alias_table::slot_for(name_id id, std::uint64_t hash) const {
    return (id + 1) | (static_cast<std::uint32_t>(hash >> 32) & ~id_mask);
}

bool alias_table::slot_may_be(std::uint32_t slot, std::uint64_t hash) const {
    return ((slot ^ static_cast<std::uint32_t>(hash >> 32)) & ~id_mask) == 0;
}

void alias_table::index(std::vector<std::uint32_t>& where, name_id id, std::uint64_t hash) const {
    std::size_t i = index_home(hash, where.size());
    while (where[i] != 0)
        i = index_next(i, where.size());
    where[i] = slot_for(id, hash);
}

std::string_view alias_table::dos_text(name_id id, char (&buf)[13]) const {
    return fcb_name(records[id].fcb, buf);
}

std::string alias_table::dos(name_id id) const {
    char buf[13];
    return std::string(dos_text(id, buf));
}

bool alias_table::is_alias(name_id id) const {
    return (records[id].info & Alias_bit) != 0;
}

void alias_table::note_seen(name_id id, file_key file) {
    seen_files[id] = file;
}

file_key alias_table::seen(name_id id) const {
    const auto it = seen_files.find(id);
    return it == seen_files.end() ? file_key{} : it->second;
}

name_id alias_table::find_host(std::string_view host) const {
    host_index();
    if (hosts.empty()) return No_name;
    const std::uint64_t h = hash_of(host);
    for (std::size_t i = index_home(h, hosts.size()); hosts[i] != 0;
         i = index_next(i, hosts.size()))
        if (slot_may_be(hosts[i], h) && this->host(id_in(hosts[i])) == host) return id_in(hosts[i]);
    return No_name;
}

name_id alias_table::find_dos(std::string_view dos) const {
    if (doses.empty()) return No_name;
    name_id found;
    dos_slot(dos, hash_of(dos), found);
    return found;
}

// Room for `want` names in all: the indexes at most three quarters full,
// made again when they grow, with half as many slots again as names (and
// without tags once ids need every bit of a slot). The tags keep a probe
// past other names cheap at that load.
void alias_table::make_room(std::size_t want) {
    std::size_t size = doses.size();
    if (want * 4 > size * 3) size = std::max({std::size_t{16}, want + want / 2, size + size / 2});
    const std::uint32_t mask = want >= 0x00FFFFFF ? 0xFFFFFFFFu : id_mask;
    if (size == doses.size() && mask == id_mask) return;
    id_mask = mask;
    doses.assign(size, 0);
    char buf[13];
    for (name_id id = 0; id < records.size(); ++id)
        if (named(id)) index(doses, id, hash_of(dos_text(id, buf)));
    if (!hosts.empty()) {
        hosts.clear();
        host_index();
    }
}

const std::vector<std::uint32_t>& alias_table::host_index() const {
    if (hosts.empty() && !records.empty()) {
        hosts.assign(doses.size(), 0);
        index_hosts(0);
    }
    return hosts;
}

// Enters names `from` on into the host index, where there is one yet.
void alias_table::index_hosts(name_id from) const {
    if (hosts.empty()) return;
    std::array<std::uint64_t, Round> hashes;
    for (; from < records.size(); from += Round) {
        const name_id to = std::min<name_id>(static_cast<name_id>(records.size()), from + Round);
        for (name_id id = from; id < to; ++id) {
            if (!named(id)) continue;
            hashes[id - from] = hash_of(host(id));
            prefetch_slot(hosts, hashes[id - from]);
        }
        for (name_id id = from; id < to; ++id)
            if (named(id)) index(hosts, id, hashes[id - from]);
    }
}

// Where `dos` is in the DOS index (found: its id), or the free slot where
// it would go (found: No_name).
std::size_t alias_table::dos_slot(std::string_view dos, std::uint64_t hash, name_id& found) const {
    std::size_t i = index_home(hash, doses.size());
    char buf[13];
    for (; doses[i] != 0; i = index_next(i, doses.size())) {
        if (slot_may_be(doses[i], hash) && ci_equal{}(dos_text(id_in(doses[i]), buf), dos)) {
            found = id_in(doses[i]);
            return i;
        }
    }
    found = No_name;
    return i;
}

// A record for the host name of `len` bytes at `at` in `names`, with no
// DOS name yet.
void alias_table::add_host(std::size_t at, std::size_t len) {
    const auto id = static_cast<name_id>(records.size());
    const name_id k = id & (Group - 1);
    records.emplace_back();
    if (k == 0) starts.push_back(static_cast<std::uint32_t>(at));
    auto group = long_groups.empty() ? long_groups.end() : long_groups.find(id >> Group_bits);
    if (group == long_groups.end() && len >= Long_host) {
        // The group's first long name: the places of those before it, whole.
        group = long_groups.try_emplace(id >> Group_bits).first;
        std::uint32_t place = starts.back();
        for (name_id j = id - k; j < id; ++j) {
            group->second[j & (Group - 1)] = place;
            place += lengths[j];
        }
    }
    if (group != long_groups.end()) {
        group->second[k] = static_cast<std::uint32_t>(at);
        group->second[k + 1] = static_cast<std::uint32_t>(at + len);
    }
    if (k == 0) lengths.resize(lengths.size() + Group);
    lengths[id] = static_cast<std::uint8_t>(std::min<std::size_t>(len, Long_host));
}

// Gives name `id` the DOS name `dos`, which goes into the free DOS index
// slot `at`; its host index entry is made by the caller.
void alias_table::give(name_id id, std::string_view dos, bool alias, std::size_t at,
                       std::uint64_t hash) {
    record& r = records[id];
    r.info = alias ? Alias_bit : 0;
    to_fcb(dos, r.fcb);
    doses[at] = slot_for(id, hash);
}

namespace {

// The alias form of a host name: up to six characters of its stem (or
// `stem` of them) and three of its extension, as DOS can hold them.
struct alignas(4) form {
    char text[10]; // the stem, then the extension; a byte over, so a form copies in words
    std::uint8_t base_len, ext_len;
    std::string_view base() const { return {text, base_len}; }
    std::string_view ext() const { return {text + base_len, ext_len}; }
};

form form_of(std::string_view host, std::size_t stem = 6) {
    std::string_view s = host;
    while (!s.empty() && s.front() == '.')
        s.remove_prefix(1);
    const std::size_t dot = s.rfind('.');
    form f{};
    f.base_len = static_cast<std::uint8_t>(alias_part(s.substr(0, dot), stem, f.text));
    if (f.base_len == 0) f.text[f.base_len++] = '_';
    if (dot != std::string_view::npos)
        f.ext_len =
            static_cast<std::uint8_t>(alias_part(s.substr(dot + 1), 3, f.text + f.base_len));
    return f;
}

// The alias of number n of a form ("MYLETT~1.AWP", "MYLE~100.AWP") in
// `out`; its length.
std::size_t alias_name(const form& f, std::uint32_t n, char (&out)[13]) {
    char digits[8];
    std::size_t d = 0;
    do {
        digits[d++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    std::size_t len = std::min<std::size_t>(f.base_len, 7 - d);
    std::memcpy(out, f.text, len);
    out[len++] = '~';
    while (d > 0)
        out[len++] = digits[--d];
    if (f.ext_len > 0) {
        out[len++] = '.';
        std::memcpy(out + len, f.text + f.base_len, f.ext_len);
        len += f.ext_len;
    }
    return len;
}

// An alias is its form's first letter, a tilde and number, and the form's
// extension: aliases of two forms can only meet when both start with the
// same letter and have the same extension. Host names are numbered in
// groups of that letter and extension (which a form cut to one letter of
// its stem has already).
std::uint32_t group_of(const form& f) {
    std::uint32_t g = static_cast<unsigned char>(f.text[0]);
    for (std::size_t i = 0; i < f.ext_len; ++i)
        g |= static_cast<std::uint32_t>(static_cast<unsigned char>(f.text[f.base_len + i]))
             << (8 * (i + 1));
    return g;
}

// Eight bytes of `s` from `at` as a number that sorts as the bytes do,
// zeros past the end sorting first (a host name holds no NUL).
std::uint64_t sort_key(std::string_view s, std::size_t at) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 8; ++i)
        k = k << 8 | (at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u);
    return k;
}

} // namespace

// A host name's place while sorting: eight bytes of it as a key, in two
// halves so that a place takes twelve bytes, and its name id.
struct alias_table::sort_place {
    std::uint32_t key_high, key_low;
    std::uint32_t at;
    std::uint64_t key() const { return std::uint64_t{key_high} << 32 | key_low; }
    void set_key(std::uint64_t k) {
        key_high = static_cast<std::uint32_t>(k >> 32);
        key_low = static_cast<std::uint32_t>(k);
    }
};

namespace {

// Sorts places whose host names agree in their first `at` bytes, and whose
// keys hold the eight bytes from there, by host name: runs whose keys agree
// are sorted again further on, until their names end (the same name).
template <class Place, class Hosts>
void sort_by_host(std::span<Place> places, std::size_t at, const Hosts& given) {
    struct run {
        std::size_t from, to, at;
    };
    std::vector<run> todo{{0, places.size(), at}};
    while (!todo.empty()) {
        const run r = todo.back();
        todo.pop_back();
        if (r.at != at)
            for (std::size_t k = r.from; k < r.to; ++k)
                places[k].set_key(sort_key(given[places[k].at], r.at));
        std::sort(places.begin() + static_cast<std::ptrdiff_t>(r.from),
                  places.begin() + static_cast<std::ptrdiff_t>(r.to),
                  [](const Place& a, const Place& b) { return a.key() < b.key(); });
        for (std::size_t k = r.from; k < r.to;) {
            std::size_t end = k + 1;
            while (end < r.to && places[end].key() == places[k].key())
                ++end;
            // Names that go on past this key are sorted on; those that end
            // here are one name, and stay side by side.
            if (end - k > 1 && (places[k].key() & 0xFF) != 0) todo.push_back({k, end, r.at + 8});
            k = end;
        }
    }
}

} // namespace

// Host names by name id, for sorting.
struct alias_table::host_of_id {
    const alias_table& table;
    std::string_view operator[](name_id id) const { return table.host(id); }
};

// Numbers the names places[k].at, which need aliases: by group
// (see group_of), and within a group in sorted host-name order, the same
// host name twice getting one name. A directory of a million long names
// has a million of them: what is kept of each while they are sorted is
// its place alone, its form made again when it is numbered.
void alias_table::name_aliases(std::vector<sort_place>& places, std::vector<same_pair>& twice) {
    const host_of_id given{*this};
    // Grouped by counting: one pass over the names in the order they lie
    // in memory finds each group's size and the prefix its names share; the
    // places are then moved into their groups' runs where they lie, and
    // keyed by the bytes after that prefix.
    struct group_facts {
        std::uint32_t next = 0, count = 0, to = 0; // places: the next unsettled, how many, the end
        std::string_view first;                    // a name of the group
        std::size_t common = 0;                    // bytes all its names share
    };
    std::vector<group_facts> groups;
    // Each place holds its group number as its key until it is in its
    // group's run.
    {
        std::unordered_map<std::uint32_t, std::uint32_t> group_no;
        for (sort_place& p : places) {
            const std::string_view h = given[p.at];
            const auto [at, is_new] = group_no.try_emplace(
                group_of(form_of(h, 1)), static_cast<std::uint32_t>(groups.size()));
            if (is_new) groups.push_back({0, 0, 0, h, h.size()});
            group_facts& g = groups[at->second];
            std::size_t c = 0;
            while (c < g.common && c < h.size() && h[c] == g.first[c])
                ++c;
            g.common = c;
            ++g.count;
            p.key_high = at->second;
        }
    }
    std::uint32_t next = 0;
    for (group_facts& g : groups) {
        g.next = next;
        next += g.count;
        g.to = next;
    }
    // Every swap puts one place into the run it belongs to.
    for (std::uint32_t no = 0; no < groups.size(); ++no) {
        group_facts& g = groups[no];
        while (g.next < g.to) {
            sort_place& p = places[g.next];
            if (p.key_high == no)
                ++g.next;
            else
                std::swap(p, places[groups[p.key_high].next++]);
        }
    }
    // Each name is found once: as it is fetched ahead, kept until keyed.
    constexpr std::size_t key_ahead = 8;
    std::array<std::string_view, key_ahead> fetched;
    for (const group_facts& g : groups) {
        const std::size_t begin = g.to - g.count;
        for (std::size_t k = begin; k < std::min<std::size_t>(g.to, begin + key_ahead); ++k)
            fetched[k % key_ahead] = given[places[k].at];
        for (std::size_t k = begin; k < g.to; ++k) {
            const std::string_view h = fetched[k % key_ahead];
            if (k + 2 * key_ahead < g.to) prefetch_place(places[k + 2 * key_ahead].at);
            if (k + key_ahead < g.to) {
                fetched[k % key_ahead] = given[places[k + key_ahead].at];
                __builtin_prefetch(fetched[k % key_ahead].data());
            }
            places[k].set_key(sort_key(h, g.common));
        }
    }
    for (const group_facts& g : groups)
        sort_by_host(std::span(places).subspan(g.to - g.count, g.count), g.common, given);
    let_go(groups);

    // Numbers go up by one within a form, so the next few aliases are
    // guessed and their index slots fetched ahead.
    std::string form_key;
    std::uint32_t* number = nullptr;
    struct guess {
        form f;
        bool new_form; // not the form of the place before
        bool again;    // the same host name as the place before
        std::uint8_t len;
        std::uint32_t n;
        std::uint64_t hash;
        char name[13];
    };
    std::array<guess, Round> ahead;
    // Forms are made whole, unused bytes zero, so they compare as bytes.
    const auto same_form = [](const form& a, const form& b) {
        return std::memcmp(&a, &b, sizeof(form)) == 0;
    };
    form last{};                // of the place before the round
    std::string_view last_host; // likewise
    std::array<std::string_view, Round> round_hosts, next_hosts;
    for (std::size_t k = 0; k < std::min(places.size(), Round); ++k)
        next_hosts[k] = given[places[k].at];
    for (std::size_t from = 0; from < places.size(); from += Round) {
        const std::size_t to = std::min(places.size(), from + Round);
        round_hosts = next_hosts;
        // The names of the next round and the records it writes, and where
        // the one after finds its names.
        for (std::size_t k = to; k < std::min(places.size(), to + Round); ++k) {
            const std::string_view h = given[places[k].at];
            next_hosts[k - to] = h;
            __builtin_prefetch(h.data());
            __builtin_prefetch(h.data() + h.size() - 1); // a name may cross a cache line
            __builtin_prefetch(&records[places[k].at], 1);
        }
        for (std::size_t k = to + Round; k < std::min(places.size(), to + 2 * Round); ++k)
            prefetch_place(places[k].at);
        std::uint32_t n = number ? *number : 1;
        for (std::size_t k = from; k < to; ++k) {
            guess& g = ahead[k - from];
            const std::string_view h = round_hosts[k - from];
            g.f = form_of(h);
            const form& before = k == from ? last : ahead[k - from - 1].f;
            g.new_form = k == 0 || !same_form(g.f, before);
            g.again = k > 0 && h == (k == from ? last_host : round_hosts[k - from - 1]);
            if (g.new_form) {
                std::string key(g.f.base());
                key += '.';
                key += g.f.ext();
                const auto it = next_number.find(key);
                n = it == next_number.end() ? 1 : it->second;
            }
            g.n = n++;
            g.len = static_cast<std::uint8_t>(alias_name(g.f, std::min(g.n, Last_number), g.name));
            g.hash = hash_of({g.name, g.len});
            prefetch_slot(doses, g.hash);
        }
        last = ahead[to - from - 1].f;
        last_host = round_hosts[to - from - 1];
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t i = places[k].at;
            const guess& g = ahead[k - from];
            const form& f = g.f;
            if (g.again) {
                twice.emplace_back(i, places[k - 1].at);
                continue;
            }
            if (!number || g.new_form) {
                form_key.assign(f.base());
                form_key += '.';
                form_key += f.ext();
                number = &next_number.try_emplace(form_key, 1u).first->second;
            }
            for (; *number <= Last_number; ++*number) {
                char other[13];
                std::string_view dos;
                std::uint64_t hash;
                if (*number == g.n) {
                    dos = {g.name, g.len};
                    hash = g.hash;
                } else {
                    dos = {other, alias_name(f, *number, other)};
                    hash = hash_of(dos);
                }
                name_id found;
                const std::size_t slot = dos_slot(dos, hash, found);
                if (found == No_name) {
                    ++*number;
                    give(i, dos, true, slot, hash);
                    break;
                }
            }
        }
    }
}

// Names the names from `first` on, which have none yet. Plain names are
// given in one pass in any order: where case twins want the same one, the
// first in host-name order takes it over, and the others join the aliases.
void alias_table::name_fresh(name_id first, std::vector<same_pair>& twice) {
    const auto end = static_cast<name_id>(records.size());
    const auto fresh = [&](name_id id) {
        const std::size_t len = host_size(id);
        return len != 0 && len <= Longest_host;
    };
    std::size_t count = 0;
    for (name_id id = first; id < end; ++id)
        count += fresh(id);
    if (count == 0) return;
    make_room(records.size());
    // Room for all of them up front: growing would copy, and room never
    // written to costs no memory.
    std::vector<sort_place> to_alias;
    to_alias.reserve(count);
    const auto alias_later = [&](name_id id) { to_alias.push_back({0, 0, id}); };
    struct plain {
        std::uint64_t hash;
        char up[12];
        bool valid;
    };
    std::array<plain, Round> ahead;
    std::array<name_id, Round> round; // the fresh names of a round
    std::array<std::string_view, Round> round_hosts;
    // The host names lie in id order: they are walked, not looked up.
    std::size_t at = host_at(first);
    for (name_id next = first; next < end;) {
        std::size_t n = 0;
        for (; next < end && n < Round; ++next) {
            const std::size_t len = host_size(next);
            if (fresh(next)) {
                round_hosts[n] = {names.data() + at, len};
                round[n++] = next;
            }
            at += len;
        }
        for (std::size_t k = 0; k < n; ++k) {
            const std::string_view h = round_hosts[k];
            plain& p = ahead[k];
            p.valid = is_valid_83(h);
            if (!p.valid) continue;
            for (std::size_t c = 0; c < h.size(); ++c)
                p.up[c] = ascii::upper(h[c]);
            p.hash = hash_of({p.up, h.size()});
            prefetch_slot(doses, p.hash);
        }
        for (std::size_t k = 0; k < n; ++k) {
            const name_id id = round[k];
            const std::string_view h = round_hosts[k];
            const plain& p = ahead[k];
            if (!p.valid) {
                alias_later(id);
                continue;
            }
            const std::string_view dos(p.up, h.size());
            name_id taken;
            const std::size_t slot = dos_slot(dos, p.hash, taken);
            if (taken == No_name) {
                give(id, dos, false, slot, p.hash);
            } else if (taken < first || is_alias(taken)) {
                alias_later(id); // an older name holds it
            } else if (host(taken) == h) {
                twice.emplace_back(id, taken);
            } else if (h < host(taken)) {
                give(id, dos, false, slot, p.hash);
                records[taken].fcb[0] = 0;
                alias_later(taken);
            } else {
                alias_later(id);
            }
        }
    }
    name_aliases(to_alias, twice);
}

// After naming the names from `first` on: indexes them by host name and
// says which name each host name given has. ids holds the names of the
// host names given, or is empty when the i-th is name first + i; it is
// left empty where that still holds once the names that could not be
// given (No_name) and those given twice (the name of their first) are
// accounted for.
name_id alias_table::name_given(name_id first, std::vector<name_id>& ids,
                                std::vector<same_pair>& twice) {
    // The host index last: a plain name may have changed hands.
    index_hosts(first);
    const auto end = static_cast<name_id>(records.size());
    std::unordered_map<name_id, name_id> same(twice.begin(), twice.end());
    let_go(twice);
    // A name given again stands for its first, which may have been given
    // again in its turn.
    const auto final_id = [&](name_id id) {
        while (id != No_name && id >= first && !named(id)) {
            const auto it = same.find(id);
            id = it == same.end() ? No_name : it->second;
        }
        return id;
    };
    if (ids.empty()) {
        bool whole = same.empty();
        for (name_id id = first; whole && id < end; ++id)
            whole = named(id);
        if (whole) return first;
        ids.resize(end - first);
        for (name_id id = first; id < end; ++id)
            ids[id - first] = final_id(id);
    } else {
        for (name_id& id : ids)
            id = final_id(id);
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == No_name || ids[i] != ids[0] + i) return first;
    first = ids.empty() ? first : ids[0];
    ids.clear();
    return first;
}

void alias_table::name_all(std::span<const std::string_view> given, std::vector<name_id>& ids) {
    std::string bytes;
    std::vector<std::uint32_t> ends;
    ends.reserve(given.size());
    for (const std::string_view h : given) {
        bytes += h;
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    const name_id first = name_all(std::move(bytes), std::move(ends), ids);
    if (ids.empty() && !given.empty()) {
        ids.resize(given.size());
        for (std::size_t i = 0; i < given.size(); ++i)
            ids[i] = first + static_cast<name_id>(i);
    }
}

name_id alias_table::name_all(std::string&& bytes, std::vector<std::uint32_t>&& ends,
                              std::vector<name_id>& ids) {
    const auto first = static_cast<name_id>(records.size());
    ids.clear();
    if (records.empty() && names.empty()) {
        // Every host name is new, and lies where it is given.
        names = std::move(bytes);
        records.reserve(ends.size());
        lengths.reserve((ends.size() + Group - 1) / Group * Group);
        starts.reserve((ends.size() + Group - 1) / Group);
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
            add_host(from, ends[i] - from);
        }
    } else {
        ids.reserve(ends.size());
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::uint32_t from = i == 0 ? 0 : ends[i - 1];
            const std::string_view h(bytes.data() + from, ends[i] - from);
            name_id id = h.empty() || h.size() > Longest_host ? No_name : find_host(h);
            if (id == No_name && !h.empty() && h.size() <= Longest_host) {
                id = static_cast<name_id>(records.size());
                add_host(names.size(), h.size());
                names.append(h);
            }
            ids.push_back(id);
        }
        let_go(bytes);
    }
    let_go(ends);
    std::vector<same_pair> twice;
    name_fresh(first, twice);
    return name_given(first, ids, twice);
}

name_id alias_table::name_of(std::string_view host) {
    const std::string_view one[1] = {host};
    std::vector<name_id> id;
    name_all(one, id);
    return id[0];
}

std::size_t alias_table::bytes() const {
    // A node of the alias forms' map: its key (short, kept inline), the
    // number, the hash and the link, and a bucket.
    constexpr std::size_t per_form = sizeof(std::string) + 3 * sizeof(void*) + 8;
    return names.capacity() + records.capacity() * sizeof(record) +
           (hosts.capacity() + doses.capacity()) * sizeof(std::uint32_t) +
           next_number.size() * per_form + seen_files.size() * (sizeof(file_key) + 32) +
           lengths.capacity() + starts.capacity() * sizeof(std::uint32_t) +
           long_groups.size() * (sizeof(std::uint32_t) * (Group + 2) + 32);
}

void alias_table::recase(name_id id, std::string_view host) {
    const std::string_view now = this->host(id);
    if (host.size() != now.size() || !ci_equal{}(now, host) || find_host(host) != No_name) return;
    names.replace(host_at(id), host.size(), host); // same length, same slot
}

} // namespace dos::detail
