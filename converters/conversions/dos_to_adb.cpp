// SPDX-License-Identifier: MIT
// dBase files and delimited ASCII files to AppleWorks data bases.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "conversions/convert_db.h"
#include "formats/appleworks/adb_format.h"
#include "formats/appleworks/adb_writer.h"
#include "formats/msdos/dbf_reader.h"
#include "formats/msdos/dtf_reader.h"
#include "model/db_values.h"

namespace conv {

namespace {

// What a column holds, learnt in the first pass.
struct column {
    bool is_date_field = false; // a dBase D field
    bool is_logical = false;    // a dBase L field, where '?' means not known
    bool any = false, dates = true, times = true;
    unsigned shown = 0; // the widest value as AppleWorks shows it

    // `text` is trimmed and not empty.
    void see(std::string_view text) {
        any = true;
        aw_date d;
        unsigned h, m;
        dates = dates && parse_date(text, d);
        times = times && parse_time(text, h, m);
        shown = std::max(shown, static_cast<unsigned>(std::min<std::size_t>(text.size(), 99)));
    }
    // Text columns whose every value is a date as YYYYMMDD, or a time as
    // HH:MM (as adb2dbf and adb2dtf write what AppleWorks holds), become
    // dates and times again.
    bool date_column() const { return is_date_field || (any && dates); }
    bool time_column() const { return !is_date_field && any && times; }
    unsigned width() const {
        if (date_column()) return 9; // "Dec 31 99"
        if (time_column()) return 8; // "11:59 PM"
        return shown;
    }
};

// One trimmed PC value in AppleWorks form: `text` itself when it is that
// already (plain ASCII, short enough), else what `room` is made to hold.
std::string_view Encode(std::string_view text, const column& c, db_census& census,
                        std::string& room) {
    if (text.empty() || (c.is_logical && text == "?")) return {};
    aw_date d;
    unsigned hour, minute;
    if (c.date_column()) {
        if (c.is_date_field && text.find_first_not_of('0') == std::string_view::npos) return {};
        if (parse_date(text, d) && (!c.is_date_field || is_calendar_date(d))) {
            if (date_needs_four_digits(d)) ++census.long_dates;
            return room = encode_date(d);
        }
    }
    if (c.time_column() && parse_time(text, hour, minute)) return room = encode_time(hour, minute);
    if (text.size() <= adb::Longest_value && all_printable(text)) return text;
    room.clear();
    census.replaced += append_seven_bit(text, room);
    if (room.size() > adb::Longest_value) {
        room.resize(adb::Longest_value);
        while (!room.empty() && room.back() == ' ')
            room.pop_back();
        ++census.cut;
    }
    return room;
}

// A value made where the AppleWorks record holds it (see
// adb_writer::record): in a text column, one that is plain ASCII and
// short enough already is checked and copied in the same loads (Encode()
// would give it back unchanged), else what Encode() makes of it. Inline:
// the second pass makes every value through it.
__attribute__((always_inline)) inline std::size_t MakeValue(unsigned char* at,
                                                            std::string_view text, bool text_column,
                                                            const column& c, db_census& census,
                                                            std::string& room) {
    if (text_column && text.size() <= adb::Longest_value &&
        copy_printable(at, reinterpret_cast<const unsigned char*>(text.data()), text.size()))
        return text.size();
    std::string_view value = Encode(text, c, census, room);
    std::size_t length = std::min<std::size_t>(value.size(), adb::Longest_value);
    copy_short(at, value.substr(0, length));
    return length;
}

// Which columns hold text: neither dates nor times nor logical values.
std::vector<unsigned char> TextColumns(const std::vector<column>& cols) {
    std::vector<unsigned char> text;
    for (const column& c : cols)
        text.push_back(!c.date_column() && !c.time_column() && !c.is_logical);
    return text;
}

// A category name: 7-bit text of 1 to 20 characters.
std::string CategoryName(std::string_view raw, std::size_t index, db_census& census) {
    std::string name;
    census.replaced += append_seven_bit(trim_blanks(raw), name);
    name.resize(std::min(name.size(), adb::Name_length));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty()) name = "Category " + std::to_string(index + 1);
    return name;
}

constexpr result Changed{status::cannot_reread, 0, 1};

// Why a field's type was refused, naming the field and the file's version.
std::string Refusal(const dbf_reader& rd, const result& r) {
    char type = static_cast<char>(r.value);
    char text[200];
    const char* kind = dbf_type_name(type);
    std::snprintf(
        text, sizeof text, "field %llu (%s) of this %s file has type '%c'%s%s%s, which %s",
        static_cast<unsigned long long>(r.offset), rd.refused_field().c_str(),
        dbf_version_name(rd.version()), type >= 0x20 && type <= 0x7E ? type : '?', kind ? " (" : "",
        kind ? kind : "", kind ? ")" : "", kind ? "AppleWorks cannot hold" : "cannot be converted");
    return text;
}

// The second pass: the header for `names` and `records`, then for each
// record that `next(got)` reads, checked against the first pass's count,
// what `put(adb)` writes.
template <typename Next, typename Put>
result WriteDataBase(byte_sink& out, const std::vector<std::string>& names,
                     const std::vector<column>& cols, std::uint64_t records, Next&& next,
                     Put&& put) {
    writer w(out);
    adb_writer adb(w);
    std::vector<unsigned> widths;
    for (const column& c : cols)
        widths.push_back(c.width());
    adb.begin(names, static_cast<unsigned>(records), widths);
    std::uint64_t count = 0;
    for (bool got;;) {
        if (result r = next(got); !r.ok()) return r;
        if (!got) break;
        if (++count > records) return Changed;
        put(adb);
    }
    if (count != records) return Changed;
    adb.finish();
    if (!w.flush()) return result{status::write_failed, 0, 0};
    return {};
}

result TooMany(std::size_t fields) {
    return result{status::too_many_categories, adb::Max_categories,
                  static_cast<unsigned>(std::min<std::size_t>(fields, 0xFFFFFFFFu))};
}

} // namespace

result dbf_to_adb(byte_source& in, byte_sink& out, db_census* census_out) {
    db_census census;
    std::vector<std::size_t> kept; // the fields that become categories
    std::vector<column> cols;
    std::vector<std::string> names;
    std::uint64_t records = 0;
    {
        dbf_reader rd(in);
        if (result r = rd.open(); !r.ok()) {
            if (r.code == status::dbf_bad_type && census_out) census_out->refused = Refusal(rd, r);
            return r;
        }
        const auto& fields = rd.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].memo) {
                if (!census.memo_fields.empty()) census.memo_fields += ", ";
                census.memo_fields += fields[i].name;
            }
            if (fields[i].memo || fields[i].system) continue;
            kept.push_back(i);
        }
        if (kept.empty()) return result{status::dbf_no_fields, 0, 0};
        if (kept.size() > adb::Max_categories) return TooMany(kept.size());
        cols.resize(kept.size());
        // What adb2dbf wrote keeps the category names it had to change.
        std::vector<std::string> field_names;
        for (const dbf_field& f : fields)
            field_names.push_back(f.name);
        std::vector<std::string> given = category_names_of(rd.after_fields(), field_names);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            cols[k].is_date_field = fields[kept[k]].type == 'D';
            cols[k].is_logical = fields[kept[k]].type == 'L';
            const std::string& name = given.empty() ? fields[kept[k]].name : given[kept[k]];
            names.push_back(CategoryName(name, k, census));
        }
        for (bool got, deleted;;) {
            if (result r = rd.next(got, deleted); !r.ok()) return r;
            if (!got) break;
            if (deleted) continue;
            if (++records > adb::Max_records)
                return result{status::too_many_records, 0, adb::Max_records};
            for (std::size_t k = 0; k < kept.size(); ++k)
                if (auto v = trim_blanks(rd.value(fields[kept[k]])); !v.empty()) cols[k].see(v);
        }
        census.stated = rd.stated_records();
        census.uncounted = rd.uncounted_records();
        census.missing = rd.missing_records();
    }
    if (!in.rewind()) return result{status::cannot_reread, 0, 0};
    dbf_reader rd(in);
    if (result r = rd.open(); !r.ok()) return r;
    if (rd.fields().size() <= kept.back()) return Changed;
    db_census written = census;
    std::vector<std::string> rooms(kept.size());
    const std::vector<unsigned char> text_column = TextColumns(cols);
    auto next = [&](bool& got) {
        bool deleted = false;
        do {
            if (result step = rd.next(got, deleted); !step.ok()) return step;
        } while (got && deleted);
        return result{};
    };
    result r = WriteDataBase(out, names, cols, records, next, [&](adb_writer& adb) {
        adb.record(kept.size(), [&](std::size_t k, unsigned char* at) {
            return MakeValue(at, trim_blanks(rd.value(rd.fields()[kept[k]])), text_column[k],
                             cols[k], written, rooms[k]);
        });
    });
    if (!r.ok()) return r;
    written.records = records;
    written.fields = static_cast<unsigned>(kept.size());
    if (census_out) *census_out = written;
    return {};
}

result dtf_to_adb(byte_source& in, byte_sink& out, db_census* census_out) {
    // Longer fields are cut while reading: room for a UTF-8 character to
    // count as one, and for the blanks that are trimmed.
    constexpr std::size_t Longest_read = 4 * adb::Longest_value + 64;
    db_census census;
    char separator = find_separator(in);
    if (!in.rewind()) return result{status::cannot_reread, 0, 0};
    std::vector<std::string_view> fields;
    std::vector<std::string> names;
    std::vector<column> cols;
    std::uint64_t records = 0;
    std::size_t count = 0;
    bool extra = false, got = false;
    {
        dtf_reader rd(in, separator, Longest_read);
        if (result r = rd.next(fields, adb::Max_categories, count, extra, got); !r.ok()) return r;
        if (!got) return result{status::dtf_empty, 0, 0};
        if (count > adb::Max_categories) return TooMany(count);
        for (std::size_t i = 0; i < fields.size(); ++i)
            names.push_back(CategoryName(fields[i], i, census));
        cols.resize(names.size());
        for (;;) {
            if (result r = rd.next(fields, names.size(), count, extra, got); !r.ok()) return r;
            if (!got) break;
            if (extra) return result{status::dtf_extra_field, 0, static_cast<unsigned>(rd.line())};
            if (++records > adb::Max_records)
                return result{status::too_many_records, 0, adb::Max_records};
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (!fields[i].empty()) cols[i].see(fields[i]);
        }
    }
    if (!in.rewind()) return result{status::cannot_reread, 0, 0};
    dtf_reader rd(in, separator, Longest_read);
    if (result r = rd.next(fields, adb::Max_categories, count, extra, got); !r.ok()) return r;
    if (!got || count != names.size()) return Changed;
    db_census written = census;
    std::vector<std::string> rooms(names.size());
    const std::vector<unsigned char> text_column = TextColumns(cols);
    auto next = [&](bool& more) {
        if (result step = rd.next(fields, names.size(), count, extra, more); !step.ok())
            return step;
        return extra ? Changed : result{};
    };
    result r = WriteDataBase(out, names, cols, records, next, [&](adb_writer& adb) {
        adb.record(names.size(), [&](std::size_t i, unsigned char* at) {
            std::string_view text = i < fields.size() ? fields[i] : std::string_view();
            return MakeValue(at, text, text_column[i], cols[i], written, rooms[i]);
        });
    });
    if (!r.ok()) return r;
    written.records = records;
    written.fields = static_cast<unsigned>(names.size());
    if (census_out) *census_out = written;
    return {};
}

} // namespace conv
