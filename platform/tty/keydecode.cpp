// SPDX-License-Identifier: MIT
// The keyboard decoder. Grammar of the sequences handled here:
//   ESC [ params intermediates final   CSI (xterm, VT220, rxvt, kitty CSI u)
//   ESC [ [ A..E                        Linux console F1..F5
//   ESC O [modifier] char               SS3 (application keys, Konsole)
//   ESC ] P _ ^ X ... BEL or ESC \      string sequences (always swallowed)
//   ESC digit                           F1..F10 (0 is F10)
//   ESC letter                          Alt with the letter
//   ESC key-sequence                    Alt with the key (Alt-F1 for ESC F1)
#include "platform/tty/keydecode.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "platform/pc.h"
#include "platform/tty/cp437.h"

namespace pc::tty {
namespace {

constexpr unsigned char Esc = 0x1B;
constexpr int Kitty_left_alt = 57443;
constexpr int Kitty_right_alt = 57449;

constexpr int ext(int scan) {
    return Extended + scan;
}

// Scan codes of Alt with a letter, A..Z.
constexpr unsigned char alt_letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int alt_letter(unsigned char c) {
    return ascii::is_letter(c) ? ext(alt_letter_scan[ascii::upper(int{c}) - 'A']) : No_key;
}

// A character typed as a Unicode code point: ASCII as itself, anything else
// as its CP437 code, or nothing.
int character_key(long cp) {
    if (cp <= 0) return No_key;
    if (cp == 0x7F) return 8;
    if (cp < 0x80) return static_cast<int>(cp);
    int code = unicode_to_cp437(static_cast<char32_t>(cp));
    return code >= 0x80 ? code : No_key;
}

// Keys of the kitty protocol (and xterm's modifyOtherKeys) by code point.
int kitty_key(long code, int mods, long text, long shifted) {
    switch (code) {
    case 27:
        return 27;
    case 13:
        return 13;
    case 9:
        return (mods & 1) ? ext(15) : 9;
    case 8:
    case 127:
        return 8;
    default:
        break;
    }
    if (code >= 57399 && code <= 57408) return static_cast<int>('0' + code - 57399);
    switch (code) {
    case 57409:
        return '.';
    case 57410:
        return '/';
    case 57411:
        return '*';
    case 57412:
        return '-';
    case 57413:
        return '+';
    case 57414:
        return 13;
    case 57415:
        return '=';
    case 57416:
        return ',';
    case 57417:
        return ext(scan::Left);
    case 57418:
        return ext(scan::Right);
    case 57419:
        return ext(scan::Up);
    case 57420:
        return ext(scan::Down);
    case 57421:
        return ext(scan::PgUp);
    case 57422:
        return ext(scan::PgDn);
    case 57423:
        return ext(scan::Home);
    case 57424:
        return ext(scan::End);
    case 57425:
        return ext(scan::Ins);
    case 57426:
        return ext(scan::Del);
    default:
        break;
    }
    if (code >= 57344 && code <= 63743) return No_key; // other functional keys
    if ((mods & 4) && code >= 0x40 && code < 0x80) {
        int control = static_cast<int>(code & 0x1F);
        return control ? control : No_key;
    }
    if ((mods & 2) && code < 0x80) {
        int alt = alt_letter(static_cast<unsigned char>(code));
        if (alt != No_key) return alt;
    }
    if (text > 0) return character_key(text);
    if (mods & 1) {
        if (shifted > 0) return character_key(shifted);
        if (ascii::is_lower(code)) return ascii::upper(static_cast<int>(code));
    }
    return character_key(code);
}

// VT220 and rxvt numbers before '~' for editing and function keys.
int tilde_key(long number, int mods, bool shift_from_f11) {
    switch (number) {
    case 1:
    case 7:
        return ext(scan::Home);
    case 2:
        return ext(scan::Ins);
    case 3:
        return ext(scan::Del);
    case 4:
    case 8:
        return ext(scan::End);
    case 5:
        return ext(scan::PgUp);
    case 6:
        return ext(scan::PgDn);
    default:
        break;
    }
    if (number >= 11 && number <= 15) return function_key(static_cast<int>(number - 10), mods);
    if (number >= 17 && number <= 21) return function_key(static_cast<int>(number - 11), mods);
    // The numbers of F11..F20 (there is no 27 or 30).
    static constexpr long high[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    for (int i = 0; i < 10; ++i) {
        if (high[i] != number) continue;
        int shifted = shift_from_f11 ? i + 1 : i - 1; // F11 is Shift-F1, or F13 is
        return function_key(shifted, mods | 1);
    }
    return No_key;
}

int cursor_key(unsigned char final) {
    switch (final) {
    case 'A':
    case 'a':
        return ext(scan::Up);
    case 'B':
    case 'b':
        return ext(scan::Down);
    case 'C':
    case 'c':
        return ext(scan::Right);
    case 'D':
    case 'd':
        return ext(scan::Left);
    case 'H':
        return ext(scan::Home);
    case 'F':
        return ext(scan::End);
    default:
        return No_key;
    }
}

} // namespace

int function_key(int number, int modifiers) {
    if (number < 1 || number > 10) return No_key;
    if (modifiers & 2) return ext(scan::Alt_F1 + number - 1);
    if (modifiers & 4) return ext(scan::Ctrl_F1 + number - 1);
    if (modifiers & 1) return ext(scan::Shift_F1 + number - 1);
    return ext(scan::F1 + number - 1);
}

int alt_form(int key) {
    int s = key - Extended;
    if (s >= scan::F1 && s <= scan::F10) return ext(scan::Alt_F1 + s - scan::F1);
    if (s >= scan::Shift_F1 && s < scan::Shift_F1 + 10)
        return ext(scan::Alt_F1 + s - scan::Shift_F1);
    if (s >= scan::Ctrl_F1 && s < scan::Ctrl_F1 + 10) return ext(scan::Alt_F1 + s - scan::Ctrl_F1);
    return key;
}

void key_decoder::add_key(std::string_view sequence, int key) {
    if (sequence.size() < 2 || sequence.size() > 15 || sequence[0] != '\x1b') return;
    for (int i = 0; i < table_size_; ++i) {
        entry& e = table_[i];
        if (std::string_view(reinterpret_cast<const char*>(e.bytes.data()), e.length) == sequence) {
            e.key = key;
            return;
        }
    }
    if (table_size_ == static_cast<int>(table_.size())) return;
    entry& e = table_[table_size_++];
    std::memcpy(e.bytes.data(), sequence.data(), sequence.size());
    e.length = static_cast<unsigned char>(sequence.size());
    e.key = key;
}

void key_decoder::clear_keys() {
    table_size_ = 0;
}

void key_decoder::push(std::string_view bytes, std::int64_t now_ms) {
    if (length_ > 0 && now_ms - last_arrival_ >= esc_timeout_ms_) settled_ = length_;
    int room = static_cast<int>(buffer_.size()) - length_;
    int count = std::min(room, static_cast<int>(bytes.size()));
    std::memcpy(buffer_.data() + length_, bytes.data(), static_cast<std::size_t>(count));
    length_ += count;
    if (count > 0) last_arrival_ = now_ms;
}

std::int64_t key_decoder::deadline() const {
    if (held_key_ != No_key) return -1;
    if (esc_prefix_)
        return std::max(esc_prefix_time_, length_ ? last_arrival_ : esc_prefix_time_) +
               esc_timeout_ms_;
    return length_ ? last_arrival_ + esc_timeout_ms_ : -1;
}

void key_decoder::consume(int count) {
    std::memmove(buffer_.data(), buffer_.data() + count, static_cast<std::size_t>(length_ - count));
    length_ -= count;
    settled_ = settled_ > count ? settled_ - count : 0;
}

decoded key_decoder::next(std::int64_t now_ms) {
    if (held_key_ != No_key) {
        int key = held_key_;
        held_key_ = No_key;
        return {decode_status::key, key};
    }
    while (length_ > 0) {
        int n = settled_ > 0 ? settled_ : length_;
        bool final = settled_ > 0 || now_ms - last_arrival_ >= esc_timeout_ms_;
        kitty_alt_event_ = -1;
        parse_result r = parse(buffer_.data(), n, final);
        if (r.length == 0) {
            if (!final) return {decode_status::need_more, 0};
            r = {n, No_key}; // cannot happen once time is up; never stall
        }
        bool kitty_esc = r.key == 27 && r.length > 2;
        consume(r.length);
        if (kitty_alt_event_ >= 0) kitty_alt_ = kitty_alt_event_ == 1;
        if (r.key == No_key) continue;
        if (esc_prefix_) {
            // Esc came as a kitty event: it still prefixes a digit or an F-key.
            esc_prefix_ = false;
            if (r.key >= '0' && r.key <= '9')
                return {decode_status::key, function_key(r.key == '0' ? 10 : r.key - '0', 0)};
            if (alt_form(r.key) != r.key ||
                (r.key - Extended >= scan::Alt_F1 && r.key - Extended < scan::Alt_F1 + 10))
                return {decode_status::key, alt_form(r.key)};
            held_key_ = r.key;
            return {decode_status::key, 27};
        }
        if (kitty_esc) {
            esc_prefix_ = true;
            esc_prefix_time_ = now_ms;
            continue;
        }
        return {decode_status::key, r.key};
    }
    if (esc_prefix_) {
        if (now_ms - esc_prefix_time_ < esc_timeout_ms_) return {decode_status::need_more, 0};
        esc_prefix_ = false;
        return {decode_status::key, 27};
    }
    return {decode_status::nothing, 0};
}

key_decoder::parse_result key_decoder::parse(const unsigned char* p, int n, bool final) const {
    return p[0] == Esc ? parse_escape(p, n, final) : parse_plain(p, n, final);
}

key_decoder::parse_result key_decoder::parse_plain(const unsigned char* p, int n,
                                                   bool final) const {
    unsigned char b = p[0];
    if (b == 0x7F || b == 0x08) return {1, 8};
    if (b == 0) return {1, No_key};
    if (b < 0x80) return {1, b};
    if (!utf8_) return {1, character_key(b)}; // a Latin-1 byte
    int size = b >= 0xC2 && b <= 0xDF ? 2 : (b & 0xF0) == 0xE0 ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (size == 0) return {1, No_key};
    long cp = b & (0x7F >> size);
    for (int i = 1; i < size; ++i) {
        if (i >= n) return final ? parse_result{n, No_key} : parse_result{0, 0};
        if ((p[i] & 0xC0) != 0x80) return {i, No_key};
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return {size, character_key(cp)};
}

key_decoder::parse_result key_decoder::match_table(const unsigned char* p, int n,
                                                   bool final) const {
    int best = 0, best_key = No_key;
    bool longer = false;
    for (int i = 0; i < table_size_; ++i) {
        const entry& e = table_[i];
        if (e.length <= n) {
            if (e.length > best && std::memcmp(e.bytes.data(), p, e.length) == 0) {
                best = e.length;
                best_key = e.key;
            }
        } else if (std::memcmp(e.bytes.data(), p, static_cast<std::size_t>(n)) == 0) {
            longer = true;
        }
    }
    if (longer && !final) return {0, 1};
    return {best, best_key};
}

key_decoder::parse_result key_decoder::parse_escape(const unsigned char* p, int n,
                                                    bool final) const {
    if (n == 1) return final ? parse_result{1, 27} : parse_result{0, 0};
    parse_result t = match_table(p, n, final);
    if (t.length == 0 && t.key == 1) return {0, 0};
    if (t.length > 0) return t;

    parse_result r{0, 0};
    unsigned char c = p[1];
    switch (c) {
    case '[':
        r = parse_csi(p, n);
        break;
    case 'O':
        r = parse_ss3(p, n);
        break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
        r = parse_string(p, n);
        break;
    case Esc: {
        parse_result inner = parse_escape(p + 1, n - 1, final);
        if (inner.length == 0) return {0, 0};
        if (inner.length == 1) return {1, 27};
        return {1 + inner.length, inner.key == No_key ? No_key : alt_form(inner.key)};
    }
    default:
        if (c >= '0' && c <= '9') return {2, function_key(c == '0' ? 10 : c - '0', 0)};
        if (alt_letter(c) != No_key) return {2, alt_letter(c)};
        return {1, 27};
    }
    if (r.length == 0 && final) return {n, No_key}; // cut short: drop the fragment
    return r;
}

key_decoder::parse_result key_decoder::parse_csi(const unsigned char* p, int n) const {
    if (n < 3) return {0, 0};
    if (p[2] == '[') {
        if (n < 4) return {0, 0};
        return {4, p[3] >= 'A' && p[3] <= 'E' ? function_key(p[3] - 'A' + 1, 0) : No_key};
    }
    bool digits_only = true;
    for (int i = 2; i < n && i < 64; ++i) {
        unsigned char b = p[i];
        if (b >= 0x30 && b <= 0x3F) {
            if (b < '0' || b > '9') digits_only = false;
        } else if (b >= 0x20 && b <= 0x2F) {
            if (b == '$' && digits_only && i > 2) return {i + 1, csi_key(p, i + 1)}; // rxvt Shift
        } else if (b >= 0x40 && b <= 0x7E) {
            return {i + 1, csi_key(p, i + 1)};
        } else {
            return {i, No_key}; // not a CSI byte: drop what came before it
        }
    }
    return n >= 64 ? parse_result{64, No_key} : parse_result{0, 0};
}

int key_decoder::csi_key(const unsigned char* p, int length) const {
    unsigned char final = p[length - 1];
    const unsigned char* body = p + 2;
    int body_length = length - 3;
    if (body_length > 0 && *body >= 0x3C && *body <= 0x3F) return No_key; // private: a reply
    // Up to four fields of up to three sub-fields; -1 where a value is absent.
    long f[4][3];
    for (auto& field : f)
        for (long& v : field)
            v = -1;
    int field = 0, sub = 0;
    for (int i = 0; i < body_length; ++i) {
        unsigned char b = body[i];
        if (b >= '0' && b <= '9') {
            if (field < 4 && sub < 3) {
                long& v = f[field][sub];
                v = v < 0 ? b - '0' : std::min(v * 10 + (b - '0'), 10000000L);
            }
        } else if (b == ';') {
            ++field;
            sub = 0;
        } else if (b == ':') {
            ++sub;
        } else if (b == '$' && i == body_length - 1) {
            // rxvt's Shift marker, taken as the final byte
        } else {
            return No_key; // intermediates: nothing a key sends
        }
    }
    long number = f[0][0] < 0 ? 1 : f[0][0];
    long m = f[1][0] < 1 ? 1 : f[1][0];
    int mods = static_cast<int>((m - 1) & 0xFF);
    long event = f[1][1] < 0 ? 1 : f[1][1];
    bool kitty_event = final == 'u' || f[1][1] >= 0;
    if (kitty_event) kitty_alt_event_ = (mods & 2) ? 1 : 0;
    if (final == 'u' && (number == Kitty_left_alt || number == Kitty_right_alt)) {
        kitty_alt_event_ = event == 3 ? 0 : 1;
        return No_key;
    }
    if (event == 3) return No_key; // a key released
    switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'a':
    case 'b':
    case 'c':
    case 'd':
        return cursor_key(final);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return function_key(final - 'P' + 1, mods);
    case 'Z':
        return ext(15);
    case '~':
        if (number == 27 && f[2][0] >= 0) return kitty_key(f[2][0], mods, -1, -1);
        return tilde_key(number, mods, shift_from_f11_);
    case '^':
        return tilde_key(number, mods | 4, shift_from_f11_);
    case '@':
        return tilde_key(number, mods | 5, shift_from_f11_);
    case '$':
        return tilde_key(number, mods | 1, shift_from_f11_);
    case 'u':
        return kitty_key(number, mods, f[2][0], f[0][1]);
    default:
        return No_key;
    }
}

key_decoder::parse_result key_decoder::parse_ss3(const unsigned char* p, int n) const {
    if (n < 3) return {0, 0};
    int at = 2, mods = 0;
    if (p[2] >= '1' && p[2] <= '9') { // Konsole: ESC O 2 P for Shift-F1
        if (n < 4) return {0, 0};
        mods = p[2] - '1';
        at = 3;
    }
    unsigned char c = p[at];
    if (c < 0x20 || c > 0x7E) return {at, No_key};
    int key = No_key;
    if (c >= 'P' && c <= 'S')
        key = function_key(c - 'P' + 1, mods);
    else if (c == 'M')
        key = 13;
    else if (c >= 'j' && c <= 'y')
        key = "*+,-./0123456789"[c - 'j'];
    else if (c == 'X')
        key = '=';
    else
        key = cursor_key(c);
    return {at + 1, key};
}

key_decoder::parse_result key_decoder::parse_string(const unsigned char* p, int n) const {
    for (int i = 2; i < n; ++i) {
        if (p[i] == 0x07) return {i + 1, No_key};
        if (p[i] == Esc) {
            if (i + 1 >= n) return {0, 0};
            return {p[i + 1] == '\\' ? i + 2 : i, No_key};
        }
    }
    return n >= static_cast<int>(buffer_.size()) ? parse_result{n, No_key} : parse_result{0, 0};
}

} // namespace pc::tty
