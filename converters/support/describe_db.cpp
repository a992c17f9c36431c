// SPDX-License-Identifier: MIT
// The one-line texts for what went wrong in a data base conversion.
#include <cstdio>

#include "support/result.h"

namespace conv {

// Writes the line for the codes that describe() passes on, into the same buffer and with the same
// cutting at size. The two functions split the enum between them, and either may be called first:
// a code that belongs to the other is handed over.
void describe_data_base(const result& r, char* buf, std::size_t size) {
    // Widened once for all the %llu below. Depending on the code it is a position, a file or
    // header size, a field number or a limit.
    auto at = static_cast<unsigned long long>(r.offset);
    switch (r.code) {
    case status::adb_too_short:
        std::snprintf(buf, size,
                      "not an AppleWorks data base file (only %llu bytes, shorter than its "
                      "header)",
                      at);
        break;
    case status::adb_bad_header:
        // Here offset is the size of the header: offset 300 with value 20 gives "a header of 300
        // bytes cannot hold 20 categories".
        std::snprintf(buf, size,
                      "not an AppleWorks data base file (a header of %llu bytes cannot hold "
                      "%u categories)",
                      at, r.value);
        break;
    case status::adb_bad_name:
        std::snprintf(buf, size,
                      "not an AppleWorks data base file (a category name of %u characters at "
                      "offset %llu)",
                      r.value, at);
        break;
    case status::adb_cut:
        std::snprintf(buf, size, "damaged file: cut off inside a record at offset %llu", at);
        break;
    case status::adb_bad_control:
        std::snprintf(buf, size, "damaged file: invalid control byte $%02X at offset %llu", r.value,
                      at);
        break;
    case status::adb_bad_length:
        std::snprintf(buf, size,
                      "damaged file: the record at offset %llu does not end where its length "
                      "says",
                      at);
        break;
    case status::adb_no_end_mark:
        std::snprintf(buf, size, "damaged file: no end-of-file mark (ends at offset %llu)", at);
        break;
    case status::dbf_too_short:
        std::snprintf(buf, size, "not a dBase file (only %llu bytes, shorter than its header)", at);
        break;
    case status::dbf_bad_version:
        std::snprintf(buf, size, "not a dBase III file (version byte $%02X)", r.value);
        break;
    case status::dbf_version_not_read:
        std::snprintf(buf, size,
                      "a dBase 7 file (version byte $%02X), which is not read; save it in dBase "
                      "IV format",
                      r.value);
        break;
    case status::dbf_bad_layout:
        std::snprintf(buf, size,
                      "not a dBase file (its field list does not match its header at offset "
                      "%llu)",
                      at);
        break;
    case status::dbf_bad_type:
        // The number is that of the field, not a position in the file. The type byte is shown only
        // if it is printable ASCII: 0x47 appears as 'G', while 0x00 becomes '?'. A zero byte put
        // through %c would end the text early, and other control codes would reach the terminal.
        std::snprintf(buf, size, "field %llu has type '%c', which cannot be converted", at,
                      r.value >= 0x20 && r.value <= 0x7E ? static_cast<char>(r.value) : '?');
        break;
    case status::dbf_no_fields:
        std::snprintf(buf, size, "no fields to convert (memo fields are left out)");
        break;
    case status::dbf_cut:
        std::snprintf(buf, size,
                      "damaged file: cut off inside record %u at offset %llu (the header "
                      "counts more)",
                      r.value, at);
        break;
    case status::dtf_empty:
        std::snprintf(buf, size, "no first line of names: the file is empty");
        break;
    case status::dtf_open_quote:
        // The line given is the one where the quote was opened, since the end of the file would
        // not help to find it.
        std::snprintf(buf, size, "damaged file: the quoted field begun in line %u never ends",
                      r.value);
        break;
    case status::dtf_extra_field:
        std::snprintf(buf, size, "line %u has more fields than the first line has names", r.value);
        break;
    case status::too_many_fields:
        // The offset carries the limit, so that the number stays with the code that checks it:
        // value 150 with offset 128 reads "150 categories" and "at most 128 fields". The source's
        // word comes first, then the target's.
        std::snprintf(buf, size, "%u categories: a dBase III file holds at most %llu fields",
                      r.value, at);
        break;
    case status::too_many_categories:
        // The same layout for the other direction, with fields counted in the source and
        // categories limited in the target.
        std::snprintf(buf, size, "%u fields: an AppleWorks data base holds at most %llu categories",
                      r.value, at);
        break;
    case status::record_too_long:
        std::snprintf(buf, size, "records of %u bytes: a dBase III record holds at most %llu",
                      r.value, at);
        break;
    case status::too_many_records:
        // The value is the limit itself, not the number of records found, hence "more than".
        std::snprintf(buf, size, "more than %u records: the target file cannot count them",
                      r.value);
        break;
    case status::cannot_reread:
        // The value serves as a flag: anything but 0 means that the source changed between the two
        // readings, 0 that it could not be read again at all.
        std::snprintf(buf, size, "%s",
                      r.value ? "changed while it was being converted"
                              : "cannot be read twice (it is not a regular file)");
        break;
    default:
        // Only codes that describe() words itself may arrive here. It has cases of its own for
        // them, so the call goes back just once.
        describe(r, buf, size);
        break;
    }
}

} // namespace conv
