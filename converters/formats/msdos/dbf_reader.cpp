// SPDX-License-Identifier: MIT
#include "formats/msdos/dbf_reader.h"

#include <algorithm>
#include <array>

namespace conv {

namespace {

// The version bytes of the files laid out as dBase III's (Clipper writes
// dBase III's own), with what they are called.
struct dbf_version {
    // Compared whole with the file's first byte, so variants with a memo file have rows of their
    // own.
    unsigned char byte;
    const char* name;
};
constexpr std::array<dbf_version, 16> Versions{{
    {0x03, "dBase III"},
    {0x04, "dBase IV"},
    {0x05, "dBase V"},
    {0x30, "Visual FoxPro"},
    {0x31, "Visual FoxPro"},
    {0x32, "Visual FoxPro"},
    {0x43, "dBase IV SQL table"},
    {0x63, "dBase IV SQL system"},
    {0x7B, "dBase IV with memo"},
    {0x83, "dBase III with memo"},
    {0x8B, "dBase IV with memo"},
    {0x8E, "dBase IV with memo"},
    {0xCB, "dBase IV SQL table with memo"},
    {0xE5, "HiPer-Six"},
    {0xF5, "FoxPro 2 with memo"},
    {0xFB, "FoxBASE"},
}};
// dBase 7 lays its header out otherwise: 68 bytes, then 48 a field.
constexpr unsigned char Dbase7 = 0x8C;
// Together these put the type of the first dBase 7 field at byte 68 + 32 = 100 of the file.
constexpr std::size_t Dbase7_fixed = 68, Dbase7_type_at = 32;

constexpr std::size_t Header_fixed = 32, Descriptor = 32;
constexpr unsigned Counter_size = 4; // an autoincrement field's bytes
constexpr unsigned char End_of_fields = 0x0D, End_of_data = 0x1A, Deleted = '*', Not_deleted = ' ';

// Low byte first: 41 01 gives 0x0141, or 321. The caller must make sure that both bytes exist.
unsigned Word(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

const dbf_version* Find(unsigned char byte) {
    for (const dbf_version& v : Versions)
        if (v.byte == byte) return &v;
    return nullptr;
}

bool OneOf(unsigned char c, std::string_view letters) {
    return c != 0 && letters.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

const char* dbf_version_name(unsigned char version) {
    // Answered ahead of the table, which has no row for this version because open() refuses it.
    if (version == Dbase7) return "dBase 7 with memo";
    const dbf_version* v = Find(version);
    return v ? v->name : "dBase";
}

const char* dbf_type_name(char type) {
    switch (type) {
    case 'Y':
        return "currency";
    case 'T':
    case '@':
        return "date and time";
    case 'I':
        return "binary integer";
    case '+':
        return "autoincrement";
    case 'B':
    case 'O':
        return "binary number";
    case 'V':
        return "variable-length character";
    case 'Q':
    case 'W':
        return "binary";
    default:
        // Null means that there is no special name to show, as for the plain character and numeric
        // types.
        return nullptr;
    }
}

result dbf_reader::fault(status code, std::uint64_t at, unsigned value) {
    // A short read looks the same whether the file ended or the reading failed, so a failure of
    // the input takes the place of the layout fault.
    if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
    return result{code, at, value};
}

result dbf_reader::refuse(const dbf_field& f) {
    refused_field_ = f.name;
    // The refused field is not in the list yet, so size plus one is its number counted from 1:
    // with two fields accepted, the third is reported.
    return fault(status::dbf_bad_type, fields_.size() + 1, static_cast<unsigned char>(f.type));
}

result dbf_reader::open() {
    std::vector<unsigned char> h(Header_fixed);
    for (auto& b : h) {
        int c = in_.get();
        if (c < 0) return fault(status::dbf_too_short, in_.offset());
        b = static_cast<unsigned char>(c);
    }
    version_ = h[0];
    if (version_ == Dbase7) return fault(status::dbf_version_not_read, 0, version_);
    if (!Find(version_)) return fault(status::dbf_bad_version, 0, version_);
    stated_ = static_cast<std::uint32_t>(Word(h, 4) | Word(h, 6) << 16);
    unsigned header_length = Word(h, 8), record_length = Word(h, 10);
    // The least header is 32 bytes, one 32-byte descriptor and the end mark, 65 in all; the least
    // record is a delete flag and one byte of data.
    if (header_length < Header_fixed + Descriptor + 1 || record_length < 2)
        return fault(status::dbf_bad_layout, 8);
    h.resize(header_length);
    for (std::size_t i = Header_fixed; i < header_length; ++i) {
        int c = in_.get();
        if (c < 0) return fault(status::dbf_too_short, in_.offset());
        h[i] = static_cast<unsigned char>(c);
    }
    // dBase 7 without a memo file shares dBase IV's version byte: its field
    // list begins later, a name of 32 bytes before the type.
    if (version_ == 0x04 && !OneOf(h[Header_fixed + 11], "CNFDLMBGP0") &&
        header_length > Dbase7_fixed + Dbase7_type_at &&
        OneOf(h[Dbase7_fixed + Dbase7_type_at], "CNFDLMBGIO+@"))
        return fault(status::dbf_version_not_read, 0, version_);
    // Fields and counters are emptied together, since a field's counter is an index into the other
    // list.
    fields_.clear();
    counters_.clear();
    refused_field_.clear();
    unsigned offset = 0, wide_offset = 0;
    std::size_t at = Header_fixed;
    // Stops at the end mark or when no whole descriptor is left; which of the two it was is
    // checked after the loop.
    for (; at + Descriptor <= header_length && h[at] != End_of_fields; at += Descriptor) {
        dbf_field f;
        // A name fills at most 11 bytes and ends early at a zero.
        for (std::size_t i = 0; i < 11 && h[at + i]; ++i)
            f.name += static_cast<char>(h[at + i]);
        f.type = static_cast<char>(h[at + 11]);
        f.length = h[at + 16];
        // Offsets count from the first data byte, as the delete flag is not kept in record_.
        f.offset = offset;
        offset += f.length;
        // Clipper and FoxPro keep character fields over 255 bytes long with
        // the decimal count as the length's high byte.
        wide_offset += f.type == 'C' ? f.length | h[at + 17] << 8 : f.length;
        switch (f.type) {
        case 'C':
        case 'N':
        case 'F':
        case 'L':
        case 'D':
            break;
        case 'M':
        case 'G':
        case 'P':
            f.memo = true;
            break;
        case 'B':
            // dBase IV's binary memo; in Visual FoxPro a binary number
            if (version_ < 0x30 || version_ > 0x32) {
                if (f.length != 10) return refuse(f);
                f.memo = true;
            } else {
                return refuse(f);
            }
            break;
        case '+':
            // decode_counters() reads exactly this many bytes from the record, so no other length
            // can be let through.
            if (f.length != Counter_size) return refuse(f);
            f.autoincrement = true;
            f.counter = static_cast<unsigned>(counters_.size());
            counters_.emplace_back();
            break;
        case '0':
            f.system = true;
            break;
        default:
            return refuse(f);
        }
        fields_.push_back(f);
    }
    // At least one field is needed, and the loop must have stopped on the end mark inside the
    // header. The bound is tested before the byte is read.
    if (fields_.empty() || at >= header_length || h[at] != End_of_fields)
        return fault(status::dbf_bad_layout, at);
    after_fields_.assign(h.begin() + static_cast<std::ptrdiff_t>(at) + 1, h.end());
    // The plain lengths are tried first, and the wide ones only when those do not add up to the
    // record with its delete flag. A lone character field with length 44 and decimal count 1 is 44
    // + 256 = 300 bytes wide, for a record of 301.
    if (offset + 1 != record_length) {
        if (wide_offset + 1 != record_length) return fault(status::dbf_bad_layout, 10);
        offset = 0;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // Every descriptor read was either kept in order or ended the opening, so field i
            // still matches descriptor i.
            std::size_t d = Header_fixed + Descriptor * i;
            dbf_field& f = fields_[i];
            if (f.type == 'C') f.length |= h[d + 17] << 8;
            // Offsets are all worked out again, as a widened field moves those after it.
            f.offset = offset;
            offset += f.length;
        }
    }
    record_.assign(record_length - 1, ' ');
    read_ = 0;
    ended_ = false;
    return {};
}

result dbf_reader::next(bool& got, bool& deleted) {
    // The end of the records is no fault: the result is good and got stays false. Later calls then
    // return at once through ended_.
    got = false;
    if (ended_) return {};
    if (read_ >= stated_) return uncounted(got, deleted);
    std::uint64_t start = in_.offset();
    int flag = in_.get();
    // The end-of-data mark before the count is reached: the count was too high.
    if (flag == End_of_data) {
        ended_ = true;
        return {};
    }
    // Within the stated count a missing flag or a short record is a fault, given with the record's
    // start and its number counted from 1.
    if (flag < 0) return fault(status::dbf_cut, start, read_ + 1);
    if (in_.read(reinterpret_cast<unsigned char*>(record_.data()), record_.size()) < record_.size())
        return fault(status::dbf_cut, start, read_ + 1);
    ++read_;
    deleted = flag == Deleted;
    got = true;
    // Has to follow the read, since the counters are worked out from the bytes now in record_.
    decode_counters();
    return {};
}

// Past the count only what is plainly a record is one: a delete flag and
// the whole record after it. Anything else (the end-of-data mark, a cut
// record, other bytes) ends the records, as the count would have.
result dbf_reader::uncounted(bool& got, bool& deleted) {
    // Only peeked at, so a byte that starts no record is left unread in the input.
    int flag = in_.peek();
    if (flag != Deleted && flag != Not_deleted) {
        ended_ = true;
        // Running out of bytes is a normal end here, but a failed read is still reported.
        return in_.failed() ? fault(status::read_failed, in_.offset()) : result{};
    }
    in_.get();
    if (in_.read(reinterpret_cast<unsigned char*>(record_.data()), record_.size()) <
        record_.size()) {
        ended_ = true;
        return in_.failed() ? fault(status::read_failed, in_.offset()) : result{};
    }
    ++read_;
    deleted = flag == Deleted;
    got = true;
    decode_counters();
    return {};
}

void dbf_reader::decode_counters() {
    for (const dbf_field& f : fields_) {
        if (!f.autoincrement) continue;
        std::uint32_t stored = 0;
        for (unsigned i = 0; i < Counter_size; ++i)
            stored = stored << 8 | static_cast<unsigned char>(record_[f.offset + i]);
        // Stored high byte first with the sign bit turned over: 80 00 00 05 becomes 5, and 7F FF
        // FF FF becomes -1. The text goes to the field's own slot, and record_ keeps the raw
        // bytes.
        counters_[f.counter] = std::to_string(static_cast<std::int32_t>(stored ^ 0x80000000u));
    }
}

} // namespace conv
