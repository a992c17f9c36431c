// SPDX-License-Identifier: MIT
// DiskCopy 4.2 images: an 84-byte header (the disk's name, the lengths and
// checksums of the data and tag parts, the disk's format), then the blocks
// in order, then the tags. All numbers are big-endian.
#include <algorithm>
#include <array>
#include <cstdint>

#include "disks/containers/containers.h"

namespace disk {

namespace {

constexpr std::size_t Data_size_at = 0x40, Tag_size_at = 0x44, Data_sum_at = 0x48;
constexpr std::size_t Format_at = 0x50, Magic_at = 0x52;

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Each 16-bit word added, the sum turned right by one bit after each.
bool data_checksum(const device& d, std::uint32_t& sum) {
    sum = 0;
    std::array<unsigned char, 1 << 16> buf;
    for (long long at = 0; at < d.length; at += static_cast<long long>(buf.size())) {
        const auto n = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(buf.size()), d.length - at));
        if (!d.read(at, n, buf.data())) return false;
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            sum += static_cast<std::uint32_t>(buf[i] << 8 | buf[i + 1]);
            sum = sum >> 1 | sum << 31;
        }
    }
    return true;
}

} // namespace

namespace detail {

bool parse_diskcopy(image& im, const unsigned char* head, std::size_t n) {
    if (n < Diskcopy_header || head[0] > 63 || head[Magic_at] != 1 || head[Magic_at + 1] != 0 ||
        head[Format_at] > 3)
        return false;
    const long long data = big_endian(head + Data_size_at);
    const long long tags = big_endian(head + Tag_size_at);
    if (data == 0 || data % Block_size != 0 ||
        static_cast<long long>(Diskcopy_header) + data + tags != im.dev->size())
        return false;
    im.dev->diskcopy = true;
    im.dev->offset = Diskcopy_header;
    im.dev->length = data;
    std::uint32_t sum = 0;
    im.checksum_mismatch = !data_checksum(*im.dev, sum) || sum != big_endian(head + Data_sum_at);
    return true;
}

} // namespace detail

// The checksum of the data as it is now, stored in the header.
bool device::seal_diskcopy() {
    std::uint32_t sum = 0;
    if (!data_checksum(*this, sum)) return false;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(sum >> 24), static_cast<unsigned char>(sum >> 16),
        static_cast<unsigned char>(sum >> 8), static_cast<unsigned char>(sum)};
    return write_raw(Data_sum_at, sizeof bytes, bytes);
}

} // namespace disk
