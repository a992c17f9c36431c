// SPDX-License-Identifier: MIT
// The CP437 tables: Unicode, VT100 line drawing, ASCII look-alikes.
#include "platform/tty/cp437.h"

#include <array>

namespace pc::tty {
namespace {

constexpr std::array<char16_t, 32> low_glyphs = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

constexpr std::array<char16_t, 128> high_glyphs = {
    // 0x80
    u'\u00C7',
    u'\u00FC',
    u'\u00E9',
    u'\u00E2',
    u'\u00E4',
    u'\u00E0',
    u'\u00E5',
    u'\u00E7',
    u'\u00EA',
    u'\u00EB',
    u'\u00E8',
    u'\u00EF',
    u'\u00EE',
    u'\u00EC',
    u'\u00C4',
    u'\u00C5',
    // 0x90
    u'\u00C9',
    u'\u00E6',
    u'\u00C6',
    u'\u00F4',
    u'\u00F6',
    u'\u00F2',
    u'\u00FB',
    u'\u00F9',
    u'\u00FF',
    u'\u00D6',
    u'\u00DC',
    u'\u00A2',
    u'\u00A3',
    u'\u00A5',
    u'\u20A7',
    u'\u0192',
    // 0xA0
    u'\u00E1',
    u'\u00ED',
    u'\u00F3',
    u'\u00FA',
    u'\u00F1',
    u'\u00D1',
    u'\u00AA',
    u'\u00BA',
    u'\u00BF',
    u'\u2310',
    u'\u00AC',
    u'\u00BD',
    u'\u00BC',
    u'\u00A1',
    u'\u00AB',
    u'\u00BB',
    // 0xB0
    u'\u2591',
    u'\u2592',
    u'\u2593',
    u'\u2502',
    u'\u2524',
    u'\u2561',
    u'\u2562',
    u'\u2556',
    u'\u2555',
    u'\u2563',
    u'\u2551',
    u'\u2557',
    u'\u255D',
    u'\u255C',
    u'\u255B',
    u'\u2510',
    // 0xC0
    u'\u2514',
    u'\u2534',
    u'\u252C',
    u'\u251C',
    u'\u2500',
    u'\u253C',
    u'\u255E',
    u'\u255F',
    u'\u255A',
    u'\u2554',
    u'\u2569',
    u'\u2566',
    u'\u2560',
    u'\u2550',
    u'\u256C',
    u'\u2567',
    // 0xD0
    u'\u2568',
    u'\u2564',
    u'\u2565',
    u'\u2559',
    u'\u2558',
    u'\u2552',
    u'\u2553',
    u'\u256B',
    u'\u256A',
    u'\u2518',
    u'\u250C',
    u'\u2588',
    u'\u2584',
    u'\u258C',
    u'\u2590',
    u'\u2580',
    // 0xE0
    u'\u03B1',
    u'\u00DF',
    u'\u0393',
    u'\u03C0',
    u'\u03A3',
    u'\u03C3',
    u'\u00B5',
    u'\u03C4',
    u'\u03A6',
    u'\u0398',
    u'\u03A9',
    u'\u03B4',
    u'\u221E',
    u'\u03C6',
    u'\u03B5',
    u'\u2229',
    // 0xF0
    u'\u2261',
    u'\u00B1',
    u'\u2265',
    u'\u2264',
    u'\u2320',
    u'\u2321',
    u'\u00F7',
    u'\u2248',
    u'\u00B0',
    u'\u2219',
    u'\u00B7',
    u'\u221A',
    u'\u207F',
    u'\u00B2',
    u'\u25A0',
    u'\u00A0',
};

// ASCII stand-ins for the codes below 0x20 and from 0x80 on.
constexpr char low_ascii[] = " oo*****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char high_ascii[] = "CueaaaaceeeiiiAA"
                              "EaAooouuyOUcLYPf"
                              "aiounNao?--24!<>"
                              "###|++++++|+++++"
                              "++++-+++++++++=+"
                              "+++++++++++#####"
                              "aBGpSsutFTOd8fen"
                              "=+><()/~o..vn2# ";

// VT100 line-drawing letters for 0xB0..0xDF.
constexpr char box_acs[] = "aaaxuuukkuxkjjjk"
                           "mvwtqnttmlvwtqnv"
                           "vwwmmllnnjl00000";

static_assert(sizeof low_ascii == 33 && sizeof high_ascii == 129 && sizeof box_acs == 49);

} // namespace

char32_t cp437_to_unicode(unsigned char code) {
    if (code < 0x20) return low_glyphs[code];
    if (code == 0x7F) return U'\u2302';
    if (code < 0x80) return code;
    return high_glyphs[code - 0x80];
}

int unicode_to_cp437(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
    for (int code = 0; code < 256; ++code)
        if (cp437_to_unicode(static_cast<unsigned char>(code)) == ch && !(code == 0 && ch == U' '))
            return code;
    // Look-alikes keyboards send for the Greek letters the code page borrows.
    switch (ch) {
    case U'\u03B2':
        return 0xE1; // beta for sharp s
    case U'\u03BC':
        return 0xE6; // mu for micro sign
    case U'\u2126':
        return 0xEA; // ohm sign
    default:
        return -1;
    }
}

char cp437_to_ascii(unsigned char code) {
    if (code < 0x20) return low_ascii[code];
    if (code == 0x7F) return '^';
    if (code < 0x80) return static_cast<char>(code);
    return high_ascii[code - 0x80];
}

char cp437_to_acs(unsigned char code) {
    if (code >= 0xB0 && code <= 0xDF) return box_acs[code - 0xB0];
    switch (code) {
    case 0x04:
        return '`'; // diamond
    case 0x07:
    case 0xF9:
    case 0xFA:
        return '~'; // bullets
    case 0x10:
        return '+'; // right arrow
    case 0x11:
        return ','; // left arrow
    case 0x18:
    case 0x1E:
        return '-'; // up
    case 0x19:
    case 0x1F:
        return '.'; // down
    case 0x9C:
        return '}'; // pound sign
    case 0xE3:
        return '{'; // pi
    case 0xF1:
        return 'g'; // plus-minus
    case 0xF2:
        return 'z'; // greater or equal
    case 0xF3:
        return 'y'; // less or equal
    case 0xF8:
        return 'f'; // degree
    default:
        return 0;
    }
}

int utf8_encode(char32_t ch, char* out) {
    if (ch < 0x80) {
        out[0] = static_cast<char>(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = static_cast<char>(0xC0 | (ch >> 6));
        out[1] = static_cast<char>(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (ch >> 12));
        out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (ch >> 18));
    out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (ch & 0x3F));
    return 4;
}

} // namespace pc::tty
