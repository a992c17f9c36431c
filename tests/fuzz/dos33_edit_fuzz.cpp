// SPDX-License-Identifier: MIT
// The DOS 3.3 writer on damaged volumes: a catalog, a VTOC or a
// track/sector list with bytes changed, then one change (add a file,
// remove, rename, lock). The edit either refuses, leaving the image file
// byte for byte as it was, or writes a volume that is no worse: the tests'
// own reader finds no more problems than before, every other file reads as
// it did, and a file added reads back as written.
//
// An input of a DOS 3.3 volume's size is the volume; any other is a list
// of changes (sector, offset, byte) to a small volume of a few files, the
// sector picked among the catalog track and the sectors those files use.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "disks/edit.h"
#include "support/dos33_check.h"
#include "work_dir.h"

namespace {

using bytes = std::vector<unsigned char>;

void spit(const std::string& path, const bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bytes slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bytes text(std::size_t lines) {
    bytes b;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string l = "LINE " + std::to_string(i) + "\r";
        b.insert(b.end(), l.begin(), l.end());
    }
    return b;
}

// The small volume the changes are made to: a text file, a random-access
// one with holes and a binary file, written once by the writer itself.
const bytes& base() {
    static bytes b;
    if (b.empty()) {
        const std::string path = fuzz_support::work_dir() + "/base.dsk";
        spit(path, dos33_check::blank_volume());
        std::unique_ptr<disk::edit> ed;
        if (disk::begin_edit(path, ed) != disk::write_result::ok) std::abort();
        bytes sparse(300 * 256, 0);
        sparse[0] = sparse[150 * 256] = sparse.back() = 'R';
        if (ed->add_file(0, {"LETTER", 0x04}, text(100)) != disk::write_result::ok ||
            ed->add_file(0, {"RECORDS", 0x04}, sparse) != disk::write_result::ok ||
            ed->add_file(0, {"CODE", 0x06, 0x800}, bytes(700, 0x60)) != disk::write_result::ok ||
            ed->commit() != disk::write_result::ok)
            std::abort();
        b = slurp(path);
        ::unlink(path.c_str());
    }
    return b;
}

// Names that occur once, with their sectors as stored.
std::map<std::string, bytes> single_files(const dos33_check::report& r) {
    std::map<std::string, int> seen;
    for (const auto& f : r.files)
        ++seen[f.name];
    std::map<std::string, bytes> out;
    for (const auto& f : r.files)
        if (seen[f.name] == 1) out[f.name] = f.stored;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Volume = 35 * 16 * 256;
    bytes volume;
    if (size == Volume) {
        volume.assign(data, data + size);
    } else {
        volume = base();
        const dos33_check::report r = dos33_check::read(volume);
        std::vector<unsigned> owned;
        for (const auto& f : r.files)
            owned.insert(owned.end(), f.sectors.begin(), f.sectors.end());
        for (std::size_t i = 0; i + 3 <= size; i += 3) {
            const unsigned pick = data[i] >> 1;
            const unsigned sector = data[i] & 1 ? owned[pick % owned.size()] : 17 * 16 + pick % 16;
            volume[sector * 256 + data[i + 1]] = data[i + 2];
        }
    }
    const dos33_check::report before = dos33_check::read(volume);
    const std::string path = fuzz_support::work_dir() + "/image.dsk";
    spit(path, volume);

    const unsigned op = size ? data[size - 1] % 5 : 0;
    const std::string first = before.files.empty() ? "NONE" : before.files.front().name;
    const bytes added = text(40 + (size % 300));
    // The ProDOS type the first file is listed with, which a rename keeps.
    const unsigned char kin = before.files.empty()                ? 0x04
                              : before.files.front().type == 0x04 ? 0x06
                              : before.files.front().type == 0x01 ? 0xFA
                              : before.files.front().type == 0x02 ? 0xFC
                                                                  : 0x04;
    bool committed = false;
    {
        std::unique_ptr<disk::edit> ed;
        if (disk::begin_edit(path, ed) == disk::write_result::ok) {
            disk::write_result w = disk::write_result::ok;
            switch (op) {
            case 0:
                w = ed->add_file(0, {"FUZZ", 0x04}, added);
                break;
            case 1:
                w = ed->remove(0, first);
                break;
            case 2:
                w = ed->rename(0, first, {"RENAMED", kin});
                break;
            case 3:
                w = ed->set_access(0, first, true);
                break;
            default:
                w = ed->add_file(0, {"BIG", 0x06, 0}, bytes(60000, 0xEA));
                break;
            }
            committed = w == disk::write_result::ok && ed->commit() == disk::write_result::ok;
        }
    }
    const bytes now = slurp(path);
    ::unlink(path.c_str());
    if (!committed) {
        if (now != volume) std::abort(); // a refused edit leaves the image as it was
        return 0;
    }
    const dos33_check::report after = dos33_check::read(now);
    if (after.problems.size() > before.problems.size()) std::abort();
    const auto was = single_files(before), is = single_files(after);
    for (const auto& [name, stored] : was) {
        if (name == first) continue;
        const auto it = is.find(name);
        if (it == is.end() || it->second != stored) std::abort();
    }
    if (op == 0) {
        const dos33_check::file* f = after.find("FUZZ");
        if (!f || f->text() != added) std::abort();
    }
    return 0;
}
