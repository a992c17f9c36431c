// SPDX-License-Identifier: MIT
#include "bvdisk/json.h"

#include <cstdio>

namespace bvdisk {

namespace {

// The length of the UTF-8 sequence starting at `i`, or 0 when it is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    // Widened through unsigned char, since a plain char may be signed and the comparisons below
    // would then fail for bytes from $80 up.
    const auto u = static_cast<unsigned char>(s[i]);
    // Bytes $80 to $BF only continue a sequence, and $C0 and $C1 could only start an overlong one,
    // so neither can begin a sequence here.
    const std::size_t n = u >= 0xF0 && u < 0xF5 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 && u < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of `s` counts as none; this test also keeps the loop below
    // inside the view.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

} // namespace

std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x80 && utf8_length(s, i) > 0) {
            // Here n is at least 2: the bytes C3 A9 are copied as a pair and not escaped one by
            // one.
            const std::size_t n = utf8_length(s, i);
            out.append(s.substr(i, n));
            // The loop's own ++i makes up the last step.
            i += n - 1;
        } else if (u < 0x20 || u >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}

void json_object::key(const char* k) {
    // An empty body_ means no field yet, so the first key opens the object and later ones add a
    // comma. The closing brace is never stored; str() adds it to a copy, so fields can still be
    // added after a call to str().
    body_ += body_.empty() ? "{" : ",";
    body_ += json_string(k);
    body_ += ':';
}

json_object& json_object::add(const char* k, std::string_view value) {
    key(k);
    body_ += json_string(value);
    return *this;
}

json_object& json_object::add(const char* k, long long value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

// This has its own name because, as an overload of add, it would win over string_view for a string
// literal, which converts to bool more readily.
json_object& json_object::add_bool(const char* k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

json_object& json_object::add(const char* k, const std::vector<std::string>& values) {
    key(k);
    body_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) body_ += ',';
        body_ += json_string(values[i]);
    }
    body_ += ']';
    return *this;
}

namespace {

// Reads the JSON string starting at the quote at `at`; false when it is not one.
bool read_string(std::string_view line, std::size_t& at, std::string& out) {
    // On success `at` stands just past the closing quote, which is what lets json_field go on from
    // there.
    out.clear();
    if (at >= line.size() || line[at] != '"') return false;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= line.size()) return false;
        const char e = line[at];
        if (e == 'u') {
            // All four digits must lie inside the line, at at+1 to at+4.
            if (at + 4 >= line.size()) return false;
            unsigned v = 0;
            for (char h : line.substr(at + 1, 4)) {
                // Only lower-case digits are taken, which is what json_string's %04x writes.
                const int d = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                     : -1;
                if (d < 0) return false;
                // Each digit moves the earlier ones up four bits: 00e9 gives 0, 0, $E, then $E9,
                // appended below as one byte.
                v = v << 4 | static_cast<unsigned>(d);
            }
            out += static_cast<char>(v);
            at += 4;
        } else {
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    return false;
}

} // namespace

bool json_field(std::string_view line, std::string_view key, std::string& value) {
    // Keys are at the top level, each followed by ':'; values are strings,
    // numbers, booleans or lists of strings, which we step over.
    std::size_t at = line.find('{');
    if (at == std::string_view::npos) return false;
    ++at;
    std::string k, v;
    while (at < line.size()) {
        // An empty object ends here too, as '}' is no quote.
        if (!read_string(line, at, k) || at >= line.size() || line[at] != ':') return false;
        ++at;
        if (at < line.size() && line[at] == '"') {
            if (!read_string(line, at, v)) return false;
            if (k == key) {
                // `value` is set only on a match, so the caller's string is unchanged when the
                // answer is false.
                value = v;
                return true;
            }
        } else if (at < line.size() && line[at] == '[') {
            ++at;
            while (at < line.size() && line[at] != ']') {
                if (line[at] == ',')
                    ++at;
                else if (!read_string(line, at, v))
                    return false;
            }
            ++at;
        } else {
            // Numbers and booleans hold neither a comma nor a brace, so the next one ends the
            // value.
            while (at < line.size() && line[at] != ',' && line[at] != '}')
                ++at;
        }
        if (at < line.size() && line[at] == ',')
            ++at;
        else
            break;
    }
    return false;
}

} // namespace bvdisk
