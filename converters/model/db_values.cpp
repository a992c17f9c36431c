// SPDX-License-Identifier: MIT
#include "model/db_values.h"

#include <algorithm>

#include "support/byte_io.h"

namespace conv {

namespace {

// Into `text`, whose room is kept from value to value.
void PlainText(std::string_view raw, std::string& text) {
    raw = trim_blanks(raw);
    if (all_printable(raw)) {
        text.assign(raw); // plain already, as most values are
        return;
    }
    // Each raw byte gives at most one character, so the raw size is room enough; bytes that
    // convert to 0 are dropped.
    text.resize(raw.size());
    std::size_t n = 0;
    for (char c : raw)
        if (unsigned char plain = appleworks_to_ascii(static_cast<unsigned char>(c)))
            text[n++] = static_cast<char>(plain);
    text.resize(n);
    // What became blanks (inverse ones) at either end goes too.
    std::string_view kept = trim_blanks(text);
    // The view points into text itself, so it is copied out before text is overwritten.
    if (kept.size() != text.size()) text = std::string(kept);
}

} // namespace

std::string appleworks_plain_text(std::string_view raw) {
    std::string text;
    PlainText(raw, text);
    return text;
}

// Every successful path leaves v.text as a view of v.written, so a copy of v would still point
// into the original. On false, kind and text stay as they were and read_appleworks_value() goes on
// to read the value as text.
bool read_coded_value(std::string_view raw, db_value& v) {
    // The usual date, $C0 YY M DD (the day maybe a blank and a digit), goes
    // straight to YYYYMMDD; decode_date() takes every other form.
    auto b = reinterpret_cast<const unsigned char*>(raw.data());
    // A byte below '0' turns into a huge unsigned number, so one comparison tests both ends.
    auto digit = [](unsigned char c) { return static_cast<unsigned>(c - '0') < 10; };
    if (raw.size() == 6 && b[0] == 0xC0 && digit(b[1]) && digit(b[2]) && b[3] >= 'A' &&
        b[3] <= 'L' && (b[4] == ' ' || digit(b[4])) && digit(b[5])) {
        // $C0 followed by "84C 7" gives year 84, month 3, day 7, written 19840307.
        unsigned year = (b[1] - '0') * 10u + (b[2] - '0'), month = b[3] - 'A' + 1u;
        unsigned day = (b[4] == ' ' ? 0 : (b[4] - '0') * 10u) + (b[5] - '0');
        // The tests above let any tens digit through, so a day of "39" gets this far; it is left
        // to decode_date().
        if (day <= 31) {
            v.date = aw_date{year ? 1900 + year : 0, month, day};
            char* w = v.written;
            // Year 00 is written as 0000, not 1900, matching the 0 stored in v.date.
            w[0] = year ? '1' : '0';
            w[1] = year ? '9' : '0';
            w[2] = year ? static_cast<char>(b[1]) : '0';
            w[3] = year ? static_cast<char>(b[2]) : '0';
            w[4] = static_cast<char>('0' + month / 10);
            w[5] = static_cast<char>('0' + month % 10);
            w[6] = b[4] == ' ' ? '0' : static_cast<char>(b[4]);
            w[7] = static_cast<char>(b[5]);
            w[8] = '\0';
            v.kind = value_kind::date;
            v.text = std::string_view(v.written, 8);
            return true;
        }
    }
    // The time, $D4 H MM (hour A-X), likewise straight to HH:MM.
    if (raw.size() == 4 && b[0] == 0xD4 && b[1] >= 'A' && b[1] <= 'X' && digit(b[2]) &&
        digit(b[3]) && b[2] <= '5') {
        // A is hour 0 and X is 23, so "N30" becomes 13:30.
        unsigned hour = static_cast<unsigned>(b[1] - 'A');
        char* w = v.written;
        w[0] = static_cast<char>('0' + hour / 10);
        w[1] = static_cast<char>('0' + hour % 10);
        w[2] = ':';
        w[3] = static_cast<char>(b[2]);
        w[4] = static_cast<char>(b[3]);
        w[5] = '\0';
        v.kind = value_kind::time;
        v.text = std::string_view(v.written, 5);
        return true;
    }
    unsigned hour, minute;
    if (decode_date(raw, v.date)) {
        format_date(v.date, v.written);
        v.kind = value_kind::date;
        v.text = std::string_view(v.written, 8);
        return true;
    }
    if (decode_time(raw, hour, minute)) {
        format_time(hour, minute, v.written);
        v.kind = value_kind::time;
        v.text = std::string_view(v.written, 5);
        return true;
    }
    return false;
}

void read_unusual_text(std::string_view raw, db_value& v) {
    PlainText(raw, v.room);
    // Taken after PlainText(), which may move the string's storage.
    v.text = v.room;
    v.kind = v.text.empty() ? value_kind::empty : value_kind::text;
}

std::string dbase_field_name(std::string_view aw_name, const std::vector<std::string>& before) {
    std::string name;
    bool gap = false;
    for (char c : aw_name) {
        unsigned char u = appleworks_to_ascii(static_cast<unsigned char>(c));
        if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
        bool keep = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!keep) {
            // A run of other characters becomes one underscore, written when the next kept
            // character arrives, so none appears at either end: "Zip-Code #" gives ZIP_CODE.
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += static_cast<char>(u);
    }
    // A name that does not start with a letter starts with a digit here, so "1st Name" becomes
    // F1ST_NAME.
    if (name.empty())
        name = "FIELD";
    else if (name[0] < 'A' || name[0] > 'Z')
        name = "F" + name;
    // Cut after the F is added, so that the prefix cannot push the name past 10.
    name.resize(std::min<std::size_t>(name.size(), 10));
    auto taken = [&](const std::string& n) {
        return std::find(before.begin(), before.end(), n) != before.end();
    };
    std::string unique = name;
    for (unsigned k = 2; taken(unique); ++k) {
        std::string suffix = "_" + std::to_string(k);
        // Built from name, not from the last try, so suffixes replace one another: DESCRIPTIO,
        // then DESCRIPT_2, and later DESCRIP_10.
        unique = name.substr(0, 10 - suffix.size()) + suffix;
    }
    return unique;
}

std::vector<std::string> category_names_of(std::string_view block,
                                           const std::vector<std::string>& fields) {
    if (block.substr(0, Category_names_mark.size()) != Category_names_mark) return {};
    block.remove_prefix(Category_names_mark.size());
    std::vector<std::string> names, given;
    for (const std::string& field : fields) {
        // The length byte is read as unsigned, so 128 and above do not turn negative; a name that
        // would run past the block voids the whole list.
        if (block.empty() || block.size() < 1u + static_cast<unsigned char>(block[0])) return {};
        std::string name(block.substr(1, static_cast<unsigned char>(block[0])));
        block.remove_prefix(1 + name.size());
        // A file whose fields were renamed, added or moved since keeps
        // the names it has.
        if (name.empty() || dbase_field_name(name, given) != field) return {};
        // Repeated names are numbered by those before them, so this list has to grow in field
        // order: "Note" and "note" match the fields NOTE and NOTE_2.
        given.push_back(field);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace conv
