// SPDX-License-Identifier: MIT
// DiskCopy 4.2 images on arbitrary volumes: the input read as an image
// file, then wrapped in a DiskCopy header (sizes that agree, tags or none,
// a checksum right or wrong by the last byte) and read again; when a
// ProDOS volume is found, a file added through the writer must leave an
// image whose checksum holds.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disks/write.h"
#include "volume_walk.h"
#include "work_dir.h"

namespace {

void put_be32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::uint32_t checksum(const std::vector<unsigned char>& d) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
        sum += static_cast<std::uint32_t>(d[i] << 8 | d[i + 1]);
        sum = sum >> 1 | sum << 31;
    }
    return sum;
}

// True when `b` holds a ShrinkIt master header's signature ("NuFile").
bool holds_nufx(const std::vector<unsigned char>& b) {
    constexpr unsigned char id[6] = {0x4E, 0xF5, 0x46, 0xE9, 0x6C, 0xE5};
    return std::search(b.begin(), b.end(), id, id + 6) != b.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    disk::open_result r;
    std::vector<unsigned char> volume(data, data + size);
    if (auto im = disk::open_memory(volume, r)) {
        fuzz_support::walk(*im);
        if (im->gzipped) volume = *im->dev->held();
    }
    const unsigned flags = data[size - 1];
    volume.resize((volume.size() + 511) / 512 * 512);
    const std::vector<unsigned char> tags((flags & 1) ? volume.size() / 512 * 12 : 0, 0x5A);
    std::vector<unsigned char> image(84, 0);
    image[0] = 4;
    std::memcpy(image.data() + 1, "FUZZ", 4);
    put_be32(image, 0x40, static_cast<std::uint32_t>(volume.size()));
    put_be32(image, 0x44, static_cast<std::uint32_t>(tags.size()));
    const bool wrong = flags & 2;
    put_be32(image, 0x48, checksum(volume) ^ (wrong ? 1 : 0));
    image[0x50] = 1;
    image[0x52] = 1;
    image.insert(image.end(), volume.begin(), volume.end());
    image.insert(image.end(), tags.begin(), tags.end());

    auto im = disk::open_memory(image, r);
    if (!im) return 0;
    // A volume no reader knows is searched for a ShrinkIt disk archive
    // behind a header of some other program: the input may hold one.
    if (!im->diskcopy() && holds_nufx(volume)) return 0;
    if (!im->diskcopy() || im->checksum_mismatch != wrong) std::abort();
    fuzz_support::walk(*im);
    if (im->fs != disk::file_system::prodos) return 0;

    const std::string path = fuzz_support::work_dir() + "/image.dc";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    {
        disk::prodos_edit ed;
        if (ed.begin(path) == disk::write_result::ok &&
            ed.add_file(2, {"FUZZ", 0x1A, 0}, std::vector<unsigned char>(700, 'x')) ==
                disk::write_result::ok &&
            ed.commit() == disk::write_result::ok) {
            auto after = disk::open(path, r);
            if (!after || !after->diskcopy() || after->checksum_mismatch) std::abort();
        }
    }
    ::unlink(path.c_str());
    return 0;
}
