// SPDX-License-Identifier: MIT
#include "formats/msdos/dtf_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "model/db_values.h"

namespace conv {

namespace {

constexpr int Quote = '"';
constexpr int End_of_data = 0x1A; // what dBase puts after the last line

} // namespace

char find_separator(byte_source& source) {
    reader in(source);
    unsigned commas = 0, tabs = 0, semicolons = 0;
    bool quoted = false;
    for (int c; (c = in.get()) >= 0;) {
        if (c == Quote) quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') break;
        commas += c == ',';
        tabs += c == '\t';
        semicolons += c == ';';
    }
    if (commas > 0 || (tabs == 0 && semicolons == 0)) return ',';
    return tabs >= semicolons ? '\t' : ';';
}

int dtf_reader::get() {
    if (held_count_ > 0) return held_[--held_count_];
    return in_.get();
}

// Spreadsheets saving CSV as UTF-8 put a byte order mark first.
void dtf_reader::skip_byte_order_mark() {
    started_ = true;
    int a = get(), b = a == 0xEF ? get() : -2, c = b == 0xBB ? get() : -2;
    if (a == 0xEF && b == 0xBB && c == 0xBF) return;
    for (int byte : {c, b, a})
        if (byte != -2) unget(byte);
}

result dtf_reader::next(std::vector<std::string>& fields, std::size_t keep, std::size_t& count,
                        bool& extra, bool& got) {
    got = false;
    extra = false;
    count = 0;
    if (!started_) skip_byte_order_mark();
    // Past empty lines, and the end-of-data mark at the very end.
    int c;
    for (;;) {
        c = get();
        if (c == '\r' || c == '\n') {
            int after = c == '\r' ? get() : -2;
            if (after != '\n' && after != -2) unget(after);
            ++lines_;
            continue;
        }
        break;
    }
    if (c == End_of_data) {
        int after = get();
        if (after < 0)
            c = after;
        else
            unget(after);
    }
    if (c < 0) {
        fields.clear();
        return in_.failed() ? result{status::read_failed, in_.offset(), 0} : result{};
    }
    line_ = lines_;
    std::string& field = field_;
    field.clear();
    auto keep_byte = [&](int b) {
        if (field.empty() && b == ' ') return; // trimmed anyway
        if (field.size() < longest_) field += static_cast<char>(b);
    };
    // The bytes read ahead up to the next byte marked in `stops`, kept
    // whole; false when there were none.
    auto keep_run = [&](const stop_table& stops) {
        if (held_count_ > 0) return false;
        auto [ahead, size] = in_.buffered();
        std::size_t n = stops.run_before(ahead, size);
        if (n == 0) return false;
        std::size_t i = 0;
        if (field.empty())
            while (i < n && ahead[i] == ' ')
                ++i;
        std::size_t room = longest_ > field.size() ? longest_ - field.size() : 0;
        field.append(reinterpret_cast<const char*>(ahead + i), std::min(n - i, room));
        in_.take(n);
        return true;
    };
    // `value` trimmed already.
    auto end_field_as = [&](std::string_view value) {
        if (count < keep) {
            // The strings of the last line are reused: no allocation per value.
            if (count < fields.size())
                fields[count].assign(value);
            else
                fields.emplace_back(value);
        } else if (!value.empty()) {
            extra = true;
        }
        ++count;
        field.clear();
    };
    auto end_field = [&] { end_field_as(trim_blanks(field)); };
    // Of a quoted field's `n` bytes at `text`: the leading blanks left out
    // and what is over `longest_` cut, as keep_run() keeps them.
    auto kept_text = [&](const unsigned char* text, std::size_t n) {
        std::size_t i = 0;
        while (i < n && text[i] == ' ')
            ++i;
        return std::string_view(reinterpret_cast<const char*>(text + i), std::min(n - i, longest_));
    };
    for (;;) {
        if (c == Quote && trim_blanks(field).empty()) {
            field.clear();
            // The usual field: its closing quote in the buffer and the byte
            // after it too, no quote doubled and no line break inside. One
            // before a separator is kept from where the buffer holds it.
            if (held_count_ == 0) {
                auto [ahead, size] = in_.buffered();
                std::size_t n = quoted_stops_.run_before(ahead, size);
                if (n + 1 < size && ahead[n] == Quote && ahead[n + 1] != Quote) {
                    std::string_view text = kept_text(ahead, n);
                    if (ahead[n + 1] == static_cast<unsigned char>(separator_)) {
                        end_field_as(trim_blanks(text));
                        in_.take(n + 2);
                    } else {
                        field.assign(text);
                        in_.take(n + 1);
                    }
                    c = get();
                    continue;
                }
            }
            // A quoted field: up to a quote that is not doubled.
            for (;;) {
                if (keep_run(quoted_stops_)) continue;
                // The usual end, a closing quote with the byte after it read ahead.
                if (held_count_ == 0) {
                    auto [ahead, size] = in_.buffered();
                    if (size >= 2 && ahead[0] == Quote && ahead[1] != Quote) {
                        in_.take(1);
                        break;
                    }
                }
                int q = get();
                if (q < 0) {
                    if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
                    return result{status::dtf_open_quote, in_.offset(),
                                  static_cast<unsigned>(line_)};
                }
                if (q == Quote) {
                    int after = get();
                    if (after == Quote) {
                        keep_byte(Quote);
                        continue;
                    }
                    unget(after);
                    break;
                }
                if (q == '\r' || q == '\n') {
                    if (q == '\r') {
                        int after = get();
                        if (after != '\n') unget(after);
                    }
                    ++lines_;
                    keep_byte(' ');
                    continue;
                }
                keep_byte(q);
            }
            c = get();
            continue;
        }
        if (c < 0 || c == '\r' || c == '\n') {
            end_field();
            if (c == '\r') {
                int after = get();
                if (after != '\n') unget(after);
            }
            if (c >= 0) ++lines_;
            if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
            fields.resize(std::min(count, keep));
            got = true;
            return {};
        }
        if (c == separator_) {
            end_field();
        } else {
            keep_byte(c);
            keep_run(bare_stops_);
        }
        c = get();
    }
}

} // namespace conv
