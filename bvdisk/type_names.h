// SPDX-License-Identifier: MIT
// File types by name: ProDOS's three letters ("AWP" for $1A) and DOS 3.3's
// one, for listings, the report and the --type option.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bvdisk {

// "AWP", or "$E3" for a type with no name.
std::string prodos_type_name(unsigned file_type);
// "T", "I", "A", "B", "S", "R", "a" or "b" for a DOS 3.3 type byte.
std::string dos33_type_name(unsigned dos_type);
// The type a name or number given on the command line stands for
// ("AWP", "$1A", "0x1A", "26"); nothing when it is none.
std::optional<unsigned> parse_type(std::string_view text, unsigned limit);

// The kinds of data file the converters read, by ProDOS type.
enum class data_kind { none, awp, adb, asp, gwp };
data_kind kind_of_type(unsigned file_type);
const char* kind_name(data_kind k); // "awp", ... "other"

} // namespace bvdisk
