// SPDX-License-Identifier: MIT
// AppleWorks data bases to dBase III files and to delimited ASCII.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "conversions/convert_db.h"
#include "formats/appleworks/adb_reader.h"
#include "model/db_values.h"

namespace conv {

namespace {

// What the first pass learns of a category, to choose its dBase field.
struct column {
    bool any = false;
    bool all_dates = true;   // calendar dates with a known year
    bool all_numbers = true; // parse_number() numbers
    std::size_t longest = 0, whole = 0, decimals = 0;
    // Raw values of up to this many bytes can change nothing any more.
    std::size_t settled_upto = 0;
    char type = 'C';
    unsigned width = 1, places = 0;
    std::string name;

    void see(const db_value& v) {
        if (v.kind == value_kind::empty) return;
        any = true;
        longest = std::max(longest, v.text.size());
        if (v.kind != value_kind::date || !is_calendar_date(v.date)) all_dates = false;
        number_parts n;
        if (all_numbers && parse_number(v.text, n)) {
            whole = std::max(whole, n.whole.size() + (n.negative ? 1 : 0));
            decimals = std::max(decimals, n.fraction.size());
        } else {
            all_numbers = false;
        }
        settle();
    }
    // Once a category is neither all dates nor all numbers, only a longer
    // value counts. Text is written no longer than it is raw, a coded time
    // (4 raw bytes) as 5 characters, a coded date (6 or 8) as 8: below 8,
    // the sizes that could outgrow `longest` are left to be looked at.
    void settle() {
        if (all_dates || all_numbers)
            settled_upto = 0;
        else
            settled_upto = longest >= 8   ? longest
                           : longest >= 5 ? 5
                                          : std::min<std::size_t>(longest, 3);
    }
    void choose() {
        std::size_t numeric = whole + (decimals ? decimals + 1 : 0);
        if (any && all_dates) {
            type = 'D';
            width = 8;
        } else if (any && all_numbers && numeric <= Dbf_max_numeric) {
            type = 'N';
            width = static_cast<unsigned>(numeric);
            places = static_cast<unsigned>(decimals);
        } else {
            type = 'C';
            width = static_cast<unsigned>(std::clamp<std::size_t>(longest, 1, Dbf_max_character));
        }
    }
};

// The names block (see Category_names_mark) for categories a field name
// does not give back as they were; empty when every one does.
std::string CategoryNamesBlock(const std::vector<std::string>& aw_names,
                               const std::vector<column>& cols) {
    bool needed = false;
    std::string block(Category_names_mark);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        std::string name = appleworks_plain_text(aw_names[i]);
        if (name.empty() || name.size() > 255) return {};
        needed = needed || name != cols[i].name;
        block += static_cast<char>(name.size());
        block += name;
    }
    return needed ? block : std::string();
}

void WriteDbfHeader(writer& w, const std::vector<column>& cols, std::uint32_t records,
                    unsigned record_length, std::string_view names_block) {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    w.put(0x03); // dBase III without a memo file
    w.put(static_cast<unsigned char>(today.tm_year % 256));
    w.put(static_cast<unsigned char>(today.tm_mon + 1));
    w.put(static_cast<unsigned char>(today.tm_mday));
    w.put_long(records);
    w.put_word(static_cast<unsigned>(32 + 32 * cols.size() + 1 + names_block.size()));
    w.put_word(record_length);
    w.repeat(0, 20);
    for (const column& c : cols) {
        w.put(c.name);
        w.repeat(0, 11 - c.name.size());
        w.put(static_cast<unsigned char>(c.type));
        w.repeat(0, 4);
        w.put(static_cast<unsigned char>(c.width));
        w.put(static_cast<unsigned char>(c.places));
        w.repeat(0, 14);
    }
    w.put(0x0D);
    w.put(names_block);
}

// One value into its field, `at` (filled with blanks already); false if it
// does not fit, which only a source that changed between the two passes
// can bring about.
bool PlaceField(unsigned char* at, const column& c, const db_value& v) {
    std::string_view text = v.text;
    if (v.kind == value_kind::empty) return true;
    if (c.type == 'N') {
        number_parts n;
        if (!parse_number(text, n) || n.fraction.size() > c.places) return false;
        std::size_t length = (n.negative ? 1 : 0) + n.whole.size() + (c.places ? c.places + 1 : 0);
        if (length > c.width) return false;
        at += c.width - length;
        if (n.negative) *at++ = '-';
        copy_short(at, n.whole);
        at += n.whole.size();
        if (c.places) {
            *at++ = '.';
            copy_short(at, n.fraction);
            std::fill_n(at + n.fraction.size(), c.places - n.fraction.size(), '0');
        }
        return true;
    }
    if (text.size() > c.width) return false;
    if (c.type == 'D' && (v.kind != value_kind::date || !is_calendar_date(v.date))) return false;
    copy_short(at, text);
    return true;
}

result Reopen(byte_source& in, adb_reader& rd) {
    if (!in.rewind()) return result{status::cannot_reread, 0, 0};
    return rd.open();
}

} // namespace

result adb_to_dbf(byte_source& in, byte_sink& out, db_census* census) {
    std::vector<column> cols;
    std::vector<std::string> given;
    db_value v;
    std::uint64_t records = 0;
    std::string names_block;
    {
        adb_reader rd(in);
        if (result r = rd.open(); !r.ok()) return r;
        if (rd.names().size() > Dbf_max_fields)
            return result{status::too_many_fields, Dbf_max_fields,
                          static_cast<unsigned>(rd.names().size())};
        cols.resize(rd.names().size());
        column* col = cols.data();
        auto see = [col, &v](std::size_t i, std::string_view value) {
            if (value.size() <= col[i].settled_upto) return;
            read_appleworks_value(value, v);
            col[i].see(v);
        };
        for (bool got;;) {
            if (result r = rd.next_each(see, got); !r.ok()) return r;
            if (!got) break;
            ++records;
        }
        unsigned length = 1;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            cols[i].choose();
            length += cols[i].width;
            cols[i].name = dbase_field_name(rd.names()[i], given);
            given.push_back(cols[i].name);
        }
        names_block = CategoryNamesBlock(rd.names(), cols);
        if (length > Dbf_max_record) return result{status::record_too_long, Dbf_max_record, length};
    }
    if (records > 0xFFFFFFFFu) return result{status::too_many_records, 0, 0xFFFFFFFFu};

    adb_reader rd(in);
    if (result r = Reopen(in, rd); !r.ok()) return r;
    writer w(out);
    unsigned length = 1;
    for (const column& c : cols)
        length += c.width;
    WriteDbfHeader(w, cols, static_cast<std::uint32_t>(records), length, names_block);
    // Where each field starts in a record, after the delete flag.
    std::vector<unsigned> starts;
    for (unsigned at = 1; const column& c : cols) {
        starts.push_back(at);
        at += c.width;
    }
    std::uint64_t written = 0;
    for (bool got;;) {
        // The record in place: blanks (the delete flag and the padding of
        // every field), then each value over them.
        unsigned char* record = w.room(length);
        std::memset(record, ' ', length);
        bool placed = true;
        // Inline in the walk, which calls it for every value of every record.
        auto place = [&](std::size_t i, std::string_view value) __attribute__((always_inline)) {
            const column& c = cols[i];
            unsigned char* field = record + starts[i];
            // The usual text value goes as it is: plain, no blank at either
            // end, not coded (coded values start with a byte above $7F).
            auto b = reinterpret_cast<const unsigned char*>(value.data());
            std::size_t n = value.size();
            auto blank = [](unsigned char byte) { return (byte & ~0x20u) == 0; };
            if (c.type == 'C' && n <= c.width && !blank(b[0]) && !blank(b[n - 1]) &&
                copy_printable(field, b, n))
                return;
            read_appleworks_value(value, v);
            placed = PlaceField(field, c, v) && placed;
        };
        if (result r = rd.next_each(place, got); !r.ok()) return r;
        if (!got) break;
        if (++written > records || !placed) return result{status::cannot_reread, 0, 1};
        w.commit(length);
    }
    if (written != records) return result{status::cannot_reread, 0, 1};
    w.put(0x1A);
    if (!w.flush()) return result{status::write_failed, 0, 0};
    if (census) {
        census->records = records;
        census->fields = static_cast<unsigned>(cols.size());
    }
    return {};
}

namespace {

// In double quotes after `lead` (a comma, or nothing when 0), a quote inside
// doubled: the text between quotes goes at once.
void PutQuoted(writer& w, std::string_view text, char lead = 0) {
    unsigned char* start = w.room(2 * text.size() + 3);
    unsigned char* at = start;
    if (lead) *at++ = static_cast<unsigned char>(lead);
    *at++ = '"';
    while (!text.empty()) {
        const void* quote = std::memchr(text.data(), '"', text.size());
        std::size_t n =
            quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text.data()) + 1
                  : text.size();
        copy_short(at, text.substr(0, n));
        at += n;
        if (quote) *at++ = '"';
        text.remove_prefix(n);
    }
    *at++ = '"';
    w.commit(static_cast<std::size_t>(at - start));
}

} // namespace

result adb_to_dtf(byte_source& in, byte_sink& out, db_census* census) {
    adb_reader rd(in);
    if (result r = rd.open(); !r.ok()) return r;
    writer w(out);
    db_value v;
    for (std::size_t i = 0; i < rd.names().size(); ++i) {
        if (i) w.put(',');
        PutQuoted(w, appleworks_plain_text(rd.names()[i]));
    }
    w.put("\r\n");
    std::vector<std::string_view> raw;
    std::uint64_t records = 0;
    for (bool got;;) {
        if (result r = rd.next(raw, got); !r.ok()) return r;
        if (!got) break;
        ++records;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            read_appleworks_value(raw[i], v);
            PutQuoted(w, v.text, i ? ',' : 0);
        }
        w.put("\r\n");
    }
    if (!w.flush()) return result{status::write_failed, 0, 0};
    if (census) {
        census->records = records;
        census->fields = static_cast<unsigned>(rd.names().size());
    }
    return {};
}

} // namespace conv
