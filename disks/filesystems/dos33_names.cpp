// SPDX-License-Identifier: MIT
// DOS 3.3 names for DOS names: the type an extension gives and the
// characters a DOS 3.3 name may hold.
#include "common/ascii.h"
#include "disks/apple_kinds.h"
#include "disks/filesystems/dos33_edit.h"

namespace disk {

new_file dos33_name_for(std::string_view typed, bool directory) {
    const std::size_t dot = typed.rfind('.');
    const std::string ext =
        dot == std::string_view::npos ? std::string{} : ascii::upper(typed.substr(dot + 1));
    new_file e;
    std::string_view kept = typed; // what the DOS 3.3 name is made of
    if (directory) {
        e.file_type = 0x0F;
    } else {
        if (const int t = type_of_extension(ext); t >= 0) {
            e.file_type = static_cast<unsigned char>(t);
            kept = typed.substr(0, dot);
        }
    }
    std::string name;
    if (kept.empty() || !ascii::is_letter(kept[0])) name += 'A';
    for (char c : kept) {
        const auto u = static_cast<unsigned char>(c);
        name += u < 0x20 || u >= 0x7F || c == ',' ? '.' : ascii::upper(c);
    }
    name.resize(std::min<std::size_t>(name.size(), dos33::Name_bytes));
    while (name.back() == ' ') // a catalog pads names with blanks
        name.pop_back();
    e.name = name;
    return e;
}

} // namespace disk
