// SPDX-License-Identifier: MIT
// The one-line texts for what went wrong in a conversion.
#include <cstdio>

#include "support/byte_io.h"
#include "support/result.h"

namespace conv {

namespace {

// The file type byte of WordPerfect documents written on the Macintosh.
constexpr unsigned Wp_mac_document = 0x2C;

} // namespace

// Turns r.code into one line of text in buf. What r.offset and r.value hold depends on the code,
// so each case picks the ones it needs and formats them in its own way. snprintf cuts a text that
// is too long and still ends it with a null, as long as size is not 0. There is no default label:
// a status added to the enum without a case here would leave buf unwritten, and run_converter
// passes an array that it has not filled beforehand.
void describe(const result& r, char* buf, std::size_t size) {
    switch (r.code) {
    case status::ok:
        // run_converter asks for a text only after a failure, so it does not print this one.
        std::snprintf(buf, size, "converted");
        break;
    case status::not_text:
        // Both numbers are counts here: value 40 with offset 200 gives "40 of its 200 bytes". The
        // cast is needed because std::uint64_t is unsigned long on some platforms, while %llu
        // takes unsigned long long.
        std::snprintf(buf, size, "not a plain text file (%u of its %llu bytes are control codes)",
                      r.value, static_cast<unsigned long long>(r.offset));
        break;
    case status::not_wp:
        std::snprintf(buf, size,
                      "not a WordPerfect file (neither the $FF \"WPC\" prefix of 5.0 and later "
                      "nor the codes of a 4.2 document)");
        break;
    case status::wp_short:
        std::snprintf(buf, size,
                      "damaged file: only %llu bytes, shorter than the WordPerfect prefix",
                      static_cast<unsigned long long>(r.offset));
        break;
    case status::wp_not_document:
        // The Macintosh type gets its own text because there is a way out to suggest. Another
        // type, say 0x0A, is only named, as "file type $0A".
        if (r.value == Wp_mac_document)
            std::snprintf(buf, size,
                          "a WordPerfect for the Macintosh document, which is not read (file "
                          "type $%02X); save it in WordPerfect 5.1 for DOS format",
                          r.value);
        else
            std::snprintf(buf, size, "a WordPerfect file but not a document (file type $%02X)",
                          r.value);
        break;
    case status::wp_version:
        // Major version 2 is what WordPerfect 6 and later are reported under, so the number alone
        // would mislead the user. Other versions are printed as they stand.
        if (r.value == 2)
            std::snprintf(buf, size,
                          "a WordPerfect 6 (or later) document, which is not read (major "
                          "version 2); save it in WordPerfect 5.1 format");
        else
            std::snprintf(buf, size,
                          "a WordPerfect document of major version %u, which is not read; save "
                          "it in WordPerfect 5.1 format",
                          r.value);
        break;
    case status::wp_encrypted:
        std::snprintf(buf, size, "the WordPerfect document is locked with a password");
        break;
    case status::wp_bad_pointer:
        // The position comes from value, not from offset, because it is the pointer read from the
        // file that is wrong.
        std::snprintf(buf, size, "damaged file: its text is said to begin at offset %u", r.value);
        break;
    case status::wp_bad_code:
        // Value 0xC3 with offset 1200 reads "function code $C3 at offset 1200": codes are in
        // hexadecimal, offsets in decimal.
        std::snprintf(buf, size,
                      "damaged file: function code $%02X at offset %llu does not end as it "
                      "begins",
                      r.value, static_cast<unsigned long long>(r.offset));
        break;
    case status::wp_bad_byte:
        std::snprintf(buf, size,
                      "damaged file: byte $%02X at offset %llu, which a WordPerfect 4.2 document "
                      "never holds",
                      r.value, static_cast<unsigned long long>(r.offset));
        break;
    case status::wp42_locked:
        std::snprintf(buf, size,
                      "a WordPerfect 4.2 document locked with a password, which is not read");
        break;
    case status::wp_cut_code:
        std::snprintf(buf, size, "damaged file: cut off inside function code $%02X at offset %llu",
                      r.value, static_cast<unsigned long long>(r.offset));
        break;
    case status::too_short:
        std::snprintf(buf, size,
                      "not an AppleWorks word processor file (only %llu bytes, shorter than "
                      "its header)",
                      static_cast<unsigned long long>(r.offset));
        break;
    case status::no_magic:
        // The offset is that of the byte tested and the value is what was found there, so offset 4
        // with value 0 gives "byte 4 is $00, not $4F".
        std::snprintf(buf, size,
                      "not an AppleWorks word processor file (byte %llu is $%02X, not $4F)",
                      static_cast<unsigned long long>(r.offset), r.value);
        break;
    case status::bad_version:
        std::snprintf(buf, size,
                      "not an AppleWorks word processor file (version byte %u is neither 0 "
                      "nor 30)",
                      r.value);
        break;
    case status::bad_record:
        std::snprintf(buf, size, "damaged file: invalid line record ($%02X) at offset %llu",
                      r.value, static_cast<unsigned long long>(r.offset));
        break;
    case status::cut_record:
        std::snprintf(buf, size, "damaged file: cut off inside a line record at offset %llu",
                      static_cast<unsigned long long>(r.offset));
        break;
    case status::no_end_marker:
        std::snprintf(buf, size, "damaged file: no end-of-document mark (ends at offset %llu)",
                      static_cast<unsigned long long>(r.offset));
        break;
    case status::seven_bit:
        // The shared text goes through "%s" so that a percent sign in it could not be taken for a
        // format.
        std::snprintf(buf, size, "%s", Seven_bit_text);
        break;
    // Each code in this group needs a case in describe_data_base(). Its default label calls
    // describe() again, so a code listed here but not handled there would send the two functions
    // calling each other without end.
    case status::adb_too_short:
    case status::adb_bad_header:
    case status::adb_bad_name:
    case status::adb_cut:
    case status::adb_bad_control:
    case status::adb_bad_length:
    case status::adb_no_end_mark:
    case status::dbf_too_short:
    case status::dbf_bad_version:
    case status::dbf_version_not_read:
    case status::dbf_bad_layout:
    case status::dbf_bad_type:
    case status::dbf_no_fields:
    case status::dbf_cut:
    case status::dtf_empty:
    case status::dtf_open_quote:
    case status::dtf_extra_field:
    case status::too_many_categories:
    case status::too_many_fields:
    case status::record_too_long:
    case status::too_many_records:
    case status::cannot_reread:
        describe_data_base(r, buf, size);
        break;
    case status::read_failed:
        std::snprintf(buf, size, "read error at offset %llu",
                      static_cast<unsigned long long>(r.offset));
        break;
    case status::write_failed:
        // run_converter handles this code before it calls describe(), because it adds the system's
        // reason from errno. This shorter text serves a caller that does not.
        std::snprintf(buf, size, "write error");
        break;
    case status::refused:
        // run_converter replaces this with the converter's note, so the user sees it only when the
        // note was left empty.
        std::snprintf(buf, size, "cannot be converted");
        break;
    }
}

} // namespace conv
