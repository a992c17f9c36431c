#include "formats/msdos/dbf_reader.h"

#include <algorithm>
#include <array>

namespace conv {

namespace {

// Version bytes of the files laid out as dBase III's: dBase III, IV and V
// with and without memo files, FoxPro and Visual FoxPro.
constexpr std::array<unsigned char, 13> Versions = {0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                                    0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
constexpr std::size_t Header_fixed = 32, Descriptor = 32;
constexpr unsigned char End_of_fields = 0x0D, End_of_data = 0x1A, Deleted = '*';

unsigned Word(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

} // namespace

result dbf_reader::fault(status code, std::uint64_t at, unsigned value) {
    if (in_.failed()) return result{status::read_failed, in_.offset(), 0};
    return result{code, at, value};
}

result dbf_reader::open() {
    std::vector<unsigned char> h(Header_fixed);
    for (auto& b : h) {
        int c = in_.get();
        if (c < 0) return fault(status::dbf_too_short, in_.offset());
        b = static_cast<unsigned char>(c);
    }
    if (std::find(Versions.begin(), Versions.end(), h[0]) == Versions.end())
        return fault(status::dbf_bad_version, 0, h[0]);
    stated_ = static_cast<std::uint32_t>(Word(h, 4) | Word(h, 6) << 16);
    unsigned header_length = Word(h, 8), record_length = Word(h, 10);
    if (header_length < Header_fixed + Descriptor + 1 || record_length < 2)
        return fault(status::dbf_bad_layout, 8);
    h.resize(header_length);
    for (std::size_t i = Header_fixed; i < header_length; ++i) {
        int c = in_.get();
        if (c < 0) return fault(status::dbf_too_short, in_.offset());
        h[i] = static_cast<unsigned char>(c);
    }
    fields_.clear();
    unsigned offset = 0, wide_offset = 0;
    std::size_t at = Header_fixed;
    for (; at + Descriptor <= header_length && h[at] != End_of_fields; at += Descriptor) {
        dbf_field f;
        for (std::size_t i = 0; i < 11 && h[at + i]; ++i)
            f.name += static_cast<char>(h[at + i]);
        f.type = static_cast<char>(h[at + 11]);
        f.length = h[at + 16];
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
            if (f.length != 10) return fault(status::dbf_bad_type, fields_.size() + 1, 'B');
            f.memo = true; // dBase IV's binary memo
            break;
        case '0':
            f.system = true;
            break;
        default:
            return fault(status::dbf_bad_type, fields_.size() + 1,
                         static_cast<unsigned char>(f.type));
        }
        fields_.push_back(f);
    }
    if (fields_.empty() || at >= header_length || h[at] != End_of_fields)
        return fault(status::dbf_bad_layout, at);
    if (offset + 1 != record_length) {
        if (wide_offset + 1 != record_length) return fault(status::dbf_bad_layout, 10);
        offset = 0;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            std::size_t d = Header_fixed + Descriptor * i;
            dbf_field& f = fields_[i];
            if (f.type == 'C') f.length |= h[d + 17] << 8;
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
    got = false;
    if (ended_ || read_ == stated_) return {};
    std::uint64_t start = in_.offset();
    int flag = in_.get();
    // The end-of-data mark before the count is reached: the count was too high.
    if (flag == End_of_data) {
        ended_ = true;
        return {};
    }
    if (flag < 0) return fault(status::dbf_cut, start, read_ + 1);
    for (char& c : record_) {
        int b = in_.get();
        if (b < 0) return fault(status::dbf_cut, start, read_ + 1);
        c = static_cast<char>(b);
    }
    ++read_;
    deleted = flag == Deleted;
    got = true;
    return {};
}

} // namespace conv
