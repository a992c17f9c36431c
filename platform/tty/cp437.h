// SPDX-License-Identifier: MIT
// Code page 437, the PC's character set, and how its glyphs reach a
// terminal: as Unicode in a UTF-8 locale, through the terminal's
// line-drawing set, or as plain ASCII look-alikes.
#pragma once

#include <cstdint>

namespace pc::tty {

// The Unicode character each CP437 code shows (0x00 as a space, 0x7F as
// the house, 0xFF as a no-break space).
char32_t cp437_to_unicode(unsigned char code);

// The CP437 code that shows `ch`, or -1 when the code page has none.
int unicode_to_cp437(char32_t ch);

// A printable ASCII character that looks most like `code`.
char cp437_to_ascii(unsigned char code);

// The VT100 line-drawing character for `code` (q for a horizontal line,
// x for a vertical one, ...), or 0 when the code has none.
char cp437_to_acs(unsigned char code);

// Writes the UTF-8 form of `ch` to `out` (room for 4 bytes); returns its length.
int utf8_encode(char32_t ch, char* out);

} // namespace pc::tty
