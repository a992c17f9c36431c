// SPDX-License-Identifier: MIT
// The ShrinkIt writer on arbitrary archives: an edit (add a file, make a
// directory, rename, lock, remove) of whatever the file holds gives a
// result and never a crash; a refused or failed edit leaves the file as it
// was, and a committed one still opens, lists whole and gives back the
// file it added byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disks/archives/archive.h"
#include "work_dir.h"

namespace {

std::vector<unsigned char> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> archive(data, data + size);
    const std::string path = fuzz_support::work_dir() + "/archive.shk";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const unsigned op = size ? data[size - 1] % 5 : 0;
    const std::vector<unsigned char> added(3000, 'x');
    std::unique_ptr<disk::edit> ed;
    bool committed = false;
    if (disk::begin_nufx_edit(path, ed) == disk::write_result::ok) {
        const unsigned root = ed->view().root_key();
        std::vector<disk::entry> es;
        bool damaged = false;
        disk::list(ed->view(), root, es, damaged);
        const std::string first = es.empty() ? "NONE" : es.front().name;
        unsigned key = 0;
        disk::write_result w = disk::write_result::ok;
        switch (op) {
        case 0:
            w = ed->add_file(root, ed->name_for("FUZZ.AWP", false), added);
            break;
        case 1:
            w = ed->make_dir(root, ed->name_for("FUZZ.DIR", true), key);
            break;
        case 2:
            w = ed->rename(root, first, ed->name_for("RENAMED", false));
            break;
        case 3:
            w = ed->set_access(root, first, true);
            break;
        default:
            w = ed->remove(root, first);
            break;
        }
        committed = w == disk::write_result::ok && ed->commit() == disk::write_result::ok;
    }
    ed.reset();
    if (!committed) {
        if (slurp(path) != archive) std::abort(); // refused: the file as it was
    } else {
        disk::open_result r;
        auto v = disk::open_volume(path, r);
        if (!v) std::abort(); // a committed archive must still open
        std::vector<disk::entry> es;
        bool damaged = false;
        if (!disk::list(*v, v->root_key(), es, damaged) || damaged) std::abort();
        if (op == 0)
            for (const disk::entry& e : es)
                if (e.name == "FUZZ") {
                    std::vector<unsigned char> back;
                    if (!disk::read_file(*v, e,
                                         [&](const unsigned char* p, std::size_t n) {
                                             back.insert(back.end(), p, p + n);
                                             return true;
                                         }) ||
                        back != added)
                        std::abort();
                }
    }
    ::unlink(path.c_str());
    return 0;
}
