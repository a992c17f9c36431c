// SPDX-License-Identifier: MIT
#include "formats/msdos/dtf_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "model/db_values.h"

namespace conv {

namespace {

constexpr int Quote = '"';
constexpr int End_of_data = 0x1A; // what dBase puts after the last line

// How many bytes, from the first, are neither a quote nor a control byte up
// to CR ($00-$0D): where a quoted field's usual run ends. It stops at every
// byte that could end the run (a quote, CR, LF) and at a few more (a tab),
// where the field is then read the careful way; sixteen at a time, two
// compares where four stops would take four.
std::size_t QuotedRun(const unsigned char* bytes, std::size_t size) {
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8(Quote), last_control = _mm_set1_epi8('\r');
    for (; n + 16 <= size; n += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), control);
        if (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(hit)))
            return n + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    while (n < size && bytes[n] != Quote && bytes[n] > '\r')
        ++n;
    return n;
}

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
    if (held_count_ > 0) {
        from_buffer_ = false;
        return held_[--held_count_];
    }
    if (any_in_buffer_ && in_.held() == 0) keep_buffered_fields();
    from_buffer_ = true;
    return in_.get();
}

std::pair<const unsigned char*, std::size_t> dtf_reader::ahead() {
    if (any_in_buffer_ && in_.held() == 0) keep_buffered_fields();
    return in_.buffered();
}

void dtf_reader::keep_buffered_fields() {
    std::vector<std::string_view>& fields = *fields_;
    for (std::size_t i = 0; i < fields.size() && i < in_buffer_.size(); ++i) {
        if (!in_buffer_[i]) continue;
        copies_[i].assign(fields[i]);
        fields[i] = copies_[i];
        in_buffer_[i] = false;
    }
    any_in_buffer_ = false;
}

// Spreadsheets saving CSV as UTF-8 put a byte order mark first.
void dtf_reader::skip_byte_order_mark() {
    started_ = true;
    int a = get(), b = a == 0xEF ? get() : -2, c = b == 0xBB ? get() : -2;
    if (a == 0xEF && b == 0xBB && c == 0xBF) return;
    for (int byte : {c, b, a})
        if (byte != -2) unget(byte);
}

result dtf_reader::next(std::vector<std::string_view>& fields, std::size_t keep, std::size_t& count,
                        bool& extra, bool& got) {
    got = false;
    extra = false;
    count = 0;
    fields.clear();
    fields_ = &fields;
    any_in_buffer_ = false;
    // Room for every kept field before any is a view of it (a string that
    // moves can move its bytes).
    if (copies_.size() < keep) {
        copies_.resize(keep);
        in_buffer_.resize(keep);
    }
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
        auto [bytes, size] = ahead();
        std::size_t n = stops.run_before(bytes, size);
        if (n == 0) return false;
        std::size_t i = 0;
        if (field.empty())
            while (i < n && bytes[i] == ' ')
                ++i;
        std::size_t room = longest_ > field.size() ? longest_ - field.size() : 0;
        field.append(reinterpret_cast<const char*>(bytes + i), std::min(n - i, room));
        in_.take(n);
        return true;
    };
    // `value` trimmed already, a view of the buffer or of `field`.
    auto end_field_as = [&](std::string_view value, bool buffered) {
        if (count < keep) {
            if (!buffered) {
                // The strings of the last line are reused: no allocation per value.
                copies_[count].assign(value);
                value = copies_[count];
            }
            in_buffer_[count] = buffered;
            any_in_buffer_ = any_in_buffer_ || buffered;
            fields.push_back(value);
        } else if (!value.empty()) {
            extra = true;
        }
        ++count;
        field.clear();
    };
    auto end_field = [&] { end_field_as(trim_blanks(field), false); };
    // Of a quoted field's `n` bytes at `text`: the leading blanks left out
    // and what is over `longest_` cut, as keep_run() keeps them.
    auto kept_text = [&](const unsigned char* text, std::size_t n) {
        std::size_t i = 0;
        while (i < n && text[i] == ' ')
            ++i;
        return std::string_view(reinterpret_cast<const char*>(text + i), std::min(n - i, longest_));
    };
    bool ended = false; // the last field ended in place, before a line break
    auto line_break = [](unsigned char b) { return b == '\r' || b == '\n'; };
    for (;;) {
        if (c == Quote && trim_blanks(field).empty()) {
            field.clear();
            // The usual field: its closing quote in the buffer and the byte
            // after it too, no quote doubled and no line break inside. One
            // before a separator or a line break is kept where the buffer
            // holds it, and a quote right after the separator opens the next
            // one here too.
            bool done = false;
            if (held_count_ == 0) {
                auto [bytes, size] = ahead();
                for (;;) {
                    std::size_t n = QuotedRun(bytes, size);
                    if (n + 1 >= size || bytes[n] != Quote || bytes[n + 1] == Quote) break;
                    std::string_view text = kept_text(bytes, n);
                    done = true;
                    if (bytes[n + 1] == static_cast<unsigned char>(separator_)) {
                        // end_field_as(), inline for the most common field of all
                        std::string_view value = trim_blanks(text);
                        if (count < keep) {
                            in_buffer_[count] = true;
                            any_in_buffer_ = true;
                            fields.push_back(value);
                        } else if (!value.empty()) {
                            extra = true;
                        }
                        ++count;
                        if (n + 2 < size && bytes[n + 2] == Quote) {
                            // The next field's opening quote, taken as get() would.
                            in_.take(n + 3);
                            bytes += n + 3;
                            size -= n + 3;
                            done = false;
                            continue;
                        }
                        in_.take(n + 2);
                    } else if (line_break(bytes[n + 1])) {
                        end_field_as(trim_blanks(text), true);
                        ended = true;
                        in_.take(n + 1);
                    } else {
                        field.assign(text);
                        in_.take(n + 1);
                    }
                    break;
                }
            }
            if (done) {
                c = get();
                continue;
            }
            // A quoted field: up to a quote that is not doubled.
            for (;;) {
                if (keep_run(quoted_stops_)) continue;
                // The usual end, a closing quote with the byte after it read ahead.
                if (held_count_ == 0) {
                    auto [bytes, size] = ahead();
                    if (size >= 2 && bytes[0] == Quote && bytes[1] != Quote) {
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
            if (!ended) end_field();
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
        } else if (c != ' ' && field.empty() && from_buffer_ && held_count_ == 0 &&
                   in_.held() > 0) {
            // A bare field whose first byte `c` was the one before the
            // buffer's: kept where it is when a separator or a line break
            // ends it there.
            auto [bytes, size] = in_.buffered();
            std::size_t n = bare_stops_.run_before(bytes, size);
            std::string_view text(reinterpret_cast<const char*>(bytes - 1),
                                  std::min(n + 1, longest_));
            if (n < size && bytes[n] == static_cast<unsigned char>(separator_)) {
                end_field_as(trim_blanks(text), true);
                in_.take(n + 1);
            } else if (n < size && line_break(bytes[n])) {
                end_field_as(trim_blanks(text), true);
                ended = true;
                in_.take(n);
            } else {
                keep_byte(c);
                keep_run(bare_stops_);
            }
        } else {
            keep_byte(c);
            keep_run(bare_stops_);
        }
        c = get();
    }
}

} // namespace conv
