// SPDX-License-Identifier: MIT
// The ProDOS writer on arbitrary images: whatever the volume holds, an edit
// (add a file, make a directory, rename, remove) gives a result and never
// a crash or a write outside the working copy; the original file stays as
// it was unless the edit was committed, and a committed volume still reads.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disks/write.h"
#include "work_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    disk::open_result r;
    auto im = disk::open_memory(std::vector<unsigned char>(data, data + size), r);
    if (!im || im->fs != disk::file_system::prodos) return 0;
    const std::vector<unsigned char> volume =
        im->gzipped ? *im->dev->held() : std::vector<unsigned char>(data, data + size);
    const std::string path = fuzz_support::work_dir() + "/image.po";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(volume.data()),
                  static_cast<std::streamsize>(volume.size()));
    }
    const unsigned op = size ? data[size - 1] % 4 : 0;
    bool committed = false;
    {
        disk::prodos_edit ed;
        if (ed.begin(path) == disk::write_result::ok) {
            std::vector<disk::entry> es;
            bool damaged = false;
            disk::list(ed.view(), 2, es, damaged);
            unsigned key = 0;
            const std::string first = es.empty() ? "NONE" : es.front().name;
            disk::write_result w = disk::write_result::ok;
            switch (op) {
            case 0:
                w = ed.add_file(2, {"FUZZ", 0x1A, 0}, std::vector<unsigned char>(1500, 'x'));
                break;
            case 1:
                w = ed.make_dir(2, {"FUZZ.DIR"}, key);
                break;
            case 2:
                w = ed.rename(2, first, {"RENAMED", 0x06, 0});
                break;
            default:
                w = ed.remove(2, first);
                break;
            }
            if (w == disk::write_result::ok && ed.commit() == disk::write_result::ok) {
                committed = true;
                auto after = disk::open(path, r);
                if (!after) std::abort(); // a committed volume must still be one
                disk::list(*after, 2, es, damaged);
            }
        }
    }
    if (!committed) { // a failed edit leaves the image as it was
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> now(std::istreambuf_iterator<char>(in), {});
        if (now != volume) std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
