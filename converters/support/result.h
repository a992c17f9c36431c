// SPDX-License-Identifier: MIT
// What a conversion gives back: ok, or what went wrong and where, and the
// one line that says so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace conv {

enum class status {
    ok,
    // Apple ][ text and WordPerfect files
    not_text,        // too many control codes for text (offset: bytes, value: codes)
    not_wp,          // no $FF "WPC" at the start
    wp_short,        // ends inside the 16-byte prefix (offset: its size)
    wp_not_document, // a WordPerfect file of another kind (value: its file type)
    wp_version,      // not WordPerfect 5.x (value: the major version)
    wp_encrypted,    // saved with a password
    wp_bad_pointer,  // the document area begins outside the file (value: where)
    wp_bad_code,     // a function code that does not end as it begins (value: the code)
    wp_cut_code,     // the file ends inside a function code (value: the code)
    wp_bad_byte,     // a byte a WordPerfect 4.2 document never holds (value: it)
    wp42_locked,     // a WordPerfect 4.2 document saved with a password
    too_short,       // ends inside the header
    no_magic,        // byte 4 is not $4F
    bad_version,     // the version byte is neither 0 nor 30
    bad_record,      // a record kind that does not exist
    cut_record,      // the file ends inside a record
    no_end_marker,   // the file ends without $FF $FF
    seven_bit,       // bit 7 of every byte lost, as in a 7-bit text transfer (any Apple ][ file)
    // Data bases (adb2dbf, adb2dtf, dbf2adb, dtf2adb); their texts are in describe_db.cpp.
    adb_too_short,   // ends inside the header (offset: its size)
    adb_bad_header,  // the header cannot hold its categories (offset: header size, value: count)
    adb_bad_name,    // a category name over 20 characters (value: its length)
    adb_cut,         // ends inside the report formats or a record
    adb_bad_control, // a control byte that does not exist (value: it)
    adb_bad_length,  // a record that does not end where its length word says
    adb_no_end_mark, // ends where the next record's length word should be
    dbf_too_short,   // ends inside the header
    dbf_bad_version, // not a dBase III-style version byte (value: it)
    dbf_version_not_read, // a dBase of another layout (dBase 7; value: the version byte)
    dbf_bad_layout,       // field descriptors that do not add up to the record length
    dbf_bad_type,         // a field of a type that cannot be converted (offset: field, value: type)
    dbf_no_fields,        // nothing but memo fields
    dbf_cut,              // fewer records than the header counts (offset: where, value: record)
    dtf_empty,            // no first line of names
    dtf_open_quote,       // a quoted field never closed (value: its line)
    dtf_extra_field,      // a line with more fields than the names (value: the line)
    too_many_categories,  // more than AppleWorks holds (value: count, offset: the limit)
    too_many_fields,      // more than dBase holds (value: count, offset: the limit)
    record_too_long,      // a dBase record too long (value: its length, offset: the limit)
    too_many_records,     // more than an AppleWorks data base can count (value: the limit)
    cannot_reread,        // a source that cannot be read a second time
    read_failed,
    write_failed,
    refused, // the converter put the whole reason in its note
};

struct result {
    status code = status::ok;
    std::uint64_t offset = 0; // where in the source the fault was found
    unsigned value = 0;       // the offending byte, where there is one
    bool ok() const { return code == status::ok; }
};

// One line saying what went wrong, without the program or file name.
void describe(const result& r, char* buf, std::size_t size);

// What went wrong with a data base conversion, in one line (describe() hands
// the data base results here).
void describe_data_base(const result& r, char* buf, std::size_t size);

} // namespace conv
