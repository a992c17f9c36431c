// SPDX-License-Identifier: MIT
// ProDOS names for DOS names: the file type an extension gives, the
// characters a ProDOS name may hold, and the lower-case flags AppleWorks
// keeps in the aux type, made on writing and applied on reading.
#include <algorithm>

#include "common/ascii.h"
#include "disks/apple_kinds.h"
#include "disks/write.h"

namespace disk {

namespace {

// AppleWorks keeps the name's lower-case letters (and its blanks, which are
// periods in the ProDOS name) as flags in the aux type, read as stored: bit
// 7 of the low byte is the first character, bit 0 of it the eighth, bit 7
// of the high byte the ninth.
constexpr unsigned short case_flag(std::size_t i) {
    return static_cast<unsigned short>(i < 8 ? 0x80 >> i : 0x8000 >> (i - 8));
}

} // namespace

// The ProDOS name and file type a DOS name typed as `typed` stands for: the
// AppleWorks and text extensions give the type, anything else is BIN with
// the extension kept in the name.
new_file prodos_name_for(std::string_view typed, bool directory) {
    const std::size_t dot = typed.find('.');
    const std::string_view stem = typed.substr(0, dot);
    const std::string ext =
        dot == std::string_view::npos ? std::string{} : ascii::upper(typed.substr(dot + 1));
    new_file e;
    std::string_view kept = typed; // what the ProDOS name is made of
    if (!directory) {
        if (const int t = type_of_extension(ext); t >= 0) {
            e.file_type = static_cast<unsigned char>(t);
            kept = stem;
        }
    } else {
        e.file_type = 0x0F;
    }
    // Letters, digits and periods; anything else a period; a letter first.
    std::string name;
    std::string source; // the typed character behind each position, for the case flags
    if (kept.empty() || !ascii::is_letter(kept[0])) {
        name += 'A';
        source += 'A';
    }
    for (char c : kept) {
        const bool keep = ascii::is_letter(c) || (c >= '0' && c <= '9') || c == '.';
        name += keep ? ascii::upper(c) : '.';
        source += c;
    }
    name.resize(std::min<std::size_t>(name.size(), 15));
    e.name = name;
    if (is_appleworks_type(e.file_type))
        for (std::size_t i = 0; i < name.size(); ++i)
            if (ascii::is_lower(source[i]) || source[i] == ' ')
                e.aux_type = static_cast<unsigned short>(e.aux_type | case_flag(i));
    return e;
}

std::string appleworks_name(const entry& e) {
    if (e.directory || !is_appleworks_type(e.file_type) || !valid_prodos_name(e.name))
        return e.name;
    std::string n = e.name;
    for (std::size_t i = 0; i < n.size(); ++i)
        if (e.aux_type & case_flag(i)) n[i] = n[i] == '.' ? ' ' : ascii::lower(n[i]);
    return n;
}

bool valid_prodos_name(const std::string& name) {
    if (name.empty() || name.size() > 15 || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name)
        if (!(ascii::is_upper(c) || (c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

} // namespace disk
