// SPDX-License-Identifier: MIT
// The keyboard decoder: terminal input bytes in, PC keys out.
//
// A pure state machine with no I/O: bytes are pushed with the time they
// arrived and keys are taken with the current time, so a lone Esc (or a
// sequence cut short) settles once its time is up. Sequences are matched
// against a table of key strings (filled from terminfo), then by the
// generic grammar of CSI, SS3 and string sequences, so an unknown sequence
// is swallowed whole instead of arriving as typed characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc::tty {

// A PC key as the decoder gives it: an ordinary key is its character code
// (1..255); an extended key is Extended plus its scan code.
constexpr int Extended = 0x100;
// A table entry for a key the terminal has but the PC does not (F11): the
// sequence is swallowed.
constexpr int No_key = -1;

enum class decode_status { key, need_more, nothing };

struct decoded {
    decode_status status;
    int key; // valid when status is key
};

class key_decoder {
  public:
    // --- set-up ---
    void add_key(std::string_view sequence, int key); // sequences starting with ESC only
    void clear_keys();
    void set_esc_timeout(int milliseconds) { esc_timeout_ms_ = milliseconds; }
    int esc_timeout() const { return esc_timeout_ms_; }
    void set_utf8(bool on) { utf8_ = on; }
    // rxvt and PuTTY number Shift-F1..F10 as F11..F20 (ESC[23~..ESC[34~);
    // xterm and the Linux console as F13..F22 (ESC[25~.. for Shift-F1).
    void set_shift_fkeys_from_f11(bool on) { shift_from_f11_ = on; }

    // --- input ---
    // Appends bytes that arrived at `now_ms`. Bytes beyond the buffer's room
    // are dropped.
    void push(std::string_view bytes, std::int64_t now_ms);
    // The next key, or need_more while a sequence is incomplete and its time
    // is not up, or nothing when no bytes wait.
    decoded next(std::int64_t now_ms);
    // When a pending incomplete sequence settles (ms), or -1 when none waits.
    std::int64_t deadline() const;
    bool empty() const { return length_ == 0; }

    // Alt held, as the kitty keyboard protocol reports it (press and release
    // of the Alt keys, and the modifiers of every key event).
    bool kitty_alt_held() const { return kitty_alt_; }

  private:
    struct parse_result {
        int length; // bytes consumed; 0 means more bytes are needed
        int key;    // the key, or No_key to swallow
    };
    struct entry {
        std::array<unsigned char, 15> bytes;
        unsigned char length;
        int key;
    };

    parse_result parse(const unsigned char* p, int n, bool final) const;
    parse_result parse_plain(const unsigned char* p, int n, bool final) const;
    parse_result parse_escape(const unsigned char* p, int n, bool final) const;
    parse_result parse_csi(const unsigned char* p, int n) const;
    parse_result parse_ss3(const unsigned char* p, int n) const;
    parse_result parse_string(const unsigned char* p, int n) const;
    parse_result match_table(const unsigned char* p, int n, bool final) const;
    int csi_key(const unsigned char* p, int length) const;
    void consume(int count);

    std::array<entry, 96> table_{};
    int table_size_ = 0;
    std::array<unsigned char, 512> buffer_{};
    int length_ = 0;
    std::int64_t last_arrival_ = 0;
    // Bytes before this count came so long before the rest that nothing
    // after them can complete their sequence (0: no such bytes).
    int settled_ = 0;
    int esc_timeout_ms_ = 25;
    bool utf8_ = true;
    bool shift_from_f11_ = false;
    // Set while parsing a kitty event, read when the event is consumed.
    mutable int kitty_alt_event_ = -1; // -1 no change, 0 released, 1 held
    bool kitty_alt_ = false;
    // An Esc that came as one kitty event waits its time for a digit or an
    // F-key to follow; a key that ends the wait is held for the next call.
    bool esc_prefix_ = false;
    std::int64_t esc_prefix_time_ = 0;
    int held_key_ = No_key;
};

// The extended key of function key `number` (1..10) with xterm-style
// modifier bits (1 Shift, 2 Alt, 4 Ctrl): Alt wins over Ctrl over Shift, as
// the PC keyboard gives only one of them. No_key for F11 and above.
int function_key(int number, int modifiers);

// The Alt form of a decoded key: Alt-F1..F10 for any form of F1..F10,
// other keys unchanged.
int alt_form(int key);

} // namespace pc::tty
