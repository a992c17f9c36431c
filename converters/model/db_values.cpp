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
    text.resize(raw.size());
    std::size_t n = 0;
    for (char c : raw)
        if (unsigned char plain = appleworks_to_ascii(static_cast<unsigned char>(c)))
            text[n++] = static_cast<char>(plain);
    text.resize(n);
    // What became blanks (inverse ones) at either end goes too.
    std::string_view kept = trim_blanks(text);
    if (kept.size() != text.size()) text = std::string(kept);
}

} // namespace

std::string appleworks_plain_text(std::string_view raw) {
    std::string text;
    PlainText(raw, text);
    return text;
}

bool read_coded_value(std::string_view raw, db_value& v) {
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
    v.text = v.room;
    v.kind = v.text.empty() ? value_kind::empty : value_kind::text;
}

bool parse_number(std::string_view t, number_parts& n) {
    const char* p = t.data();
    const std::size_t size = t.size();
    auto digits_from = [&](std::size_t i) {
        while (i < size && static_cast<unsigned>(p[i] - '0') < 10)
            ++i;
        return i;
    };
    std::size_t start = size > 0 && p[0] == '-' ? 1 : 0;
    std::size_t end = digits_from(start);
    n.negative = start == 1;
    n.whole = std::string_view(p + start, end - start);
    n.fraction = {};
    if (end == start || (end - start > 1 && p[start] == '0')) return false;
    if (end == size) return true;
    if (p[end] != '.') return false;
    std::size_t point = end + 1;
    end = digits_from(point);
    n.fraction = std::string_view(p + point, size - point);
    return end == size && end > point;
}

std::string dbase_field_name(std::string_view aw_name, const std::vector<std::string>& before) {
    std::string name;
    bool gap = false;
    for (char c : aw_name) {
        unsigned char u = appleworks_to_ascii(static_cast<unsigned char>(c));
        if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
        bool keep = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!keep) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += static_cast<char>(u);
    }
    if (name.empty())
        name = "FIELD";
    else if (name[0] < 'A' || name[0] > 'Z')
        name = "F" + name;
    name.resize(std::min<std::size_t>(name.size(), 10));
    auto taken = [&](const std::string& n) {
        return std::find(before.begin(), before.end(), n) != before.end();
    };
    std::string unique = name;
    for (unsigned k = 2; taken(unique); ++k) {
        std::string suffix = "_" + std::to_string(k);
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
        if (block.empty() || block.size() < 1u + static_cast<unsigned char>(block[0])) return {};
        std::string name(block.substr(1, static_cast<unsigned char>(block[0])));
        block.remove_prefix(1 + name.size());
        // A file whose fields were renamed, added or moved since keeps
        // the names it has.
        if (name.empty() || dbase_field_name(name, given) != field) return {};
        given.push_back(field);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace conv
