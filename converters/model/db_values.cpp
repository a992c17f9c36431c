#include "model/db_values.h"

namespace conv {

std::string_view trim_blanks(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || c == '\0'; };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return t;
}

std::string appleworks_plain_text(std::string_view raw) {
    std::string text;
    for (char c : trim_blanks(raw))
        if (unsigned char plain = appleworks_to_ascii(static_cast<unsigned char>(c)))
            text += static_cast<char>(plain);
    return std::string(trim_blanks(text));
}

void read_appleworks_value(std::string_view raw, db_value& v) {
    v.text.clear();
    unsigned hour, minute;
    if (decode_date(raw, v.date)) {
        char buf[9];
        format_date(v.date, buf);
        v.kind = value_kind::date;
        v.text = buf;
        return;
    }
    if (decode_time(raw, hour, minute)) {
        char buf[6];
        format_time(hour, minute, buf);
        v.kind = value_kind::time;
        v.text = buf;
        return;
    }
    v.text = appleworks_plain_text(raw);
    v.kind = v.text.empty() ? value_kind::empty : value_kind::text;
}

bool parse_number(std::string_view t, number_parts& n) {
    n = number_parts{};
    if (!t.empty() && t[0] == '-') {
        n.negative = true;
        t.remove_prefix(1);
    }
    std::size_t point = t.find('.');
    n.whole = t.substr(0, point);
    if (point != std::string_view::npos) {
        n.fraction = t.substr(point + 1);
        if (n.fraction.empty()) return false;
    }
    auto digits = [](std::string_view d) {
        for (char c : d)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (n.whole.empty() || (n.whole.size() > 1 && n.whole[0] == '0')) return false;
    return digits(n.whole) && digits(n.fraction);
}

} // namespace conv
