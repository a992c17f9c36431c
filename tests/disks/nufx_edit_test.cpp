// SPDX-License-Identifier: MIT
// Writing ShrinkIt file archives: the LZW/2 packer read back by our
// decoder and by nulib2; archives made by others changed with every record
// the change did not touch kept byte for byte, and read whole by nulib2
// (-t) with the added file given back (-p); the refusals (a damaged record,
// a disk archive, a locked record, a name taken, a directory not empty),
// each leaving the file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "disks/archives/archive.h"
#include "disks/codecs/pack.h"
#include "disks/codecs/unpack.h"
#include "disks/write.h"
#include "support/platform_fixture.h"
#include "support/test_files.h"

namespace {

using bytes = std::vector<unsigned char>;
using testing_support::data_path;
using testing_support::file_bytes;
using testing_support::write_file;

// Asks the shell, whose exit status is 0 when the command is found. Nothing is cached, so each
// call starts a shell.
bool have_nulib2() {
    return std::system("command -v nulib2 >/dev/null 2>&1") == 0;
}

// What nulib2 gives for the record `name` of `archive` (-p: to standard output).
bytes nulib2_extract(const testing_support::temp_tree& tree, const std::string& archive,
                     const std::string& name) {
    const std::string out = tree.path("extracted");
    // The single quotes keep spaces and other shell characters in the path and the name literal,
    // so neither may hold a single quote itself. The > empties the output file first, so one name
    // serves call after call.
    const std::string cmd = "nulib2 -p '" + archive + "' '" + name + "' > '" + out + "'";
    // A run that fails gives empty bytes, not what an earlier call left in the output file.
    if (std::system(cmd.c_str()) != 0) return {};
    return file_bytes(out);
}

bool nulib2_tests(const std::string& archive) {
    return std::system(("nulib2 -t '" + archive + "' >/dev/null 2>&1").c_str()) == 0;
}

// The records of an archive as byte strings, cut at each "NuFX".
std::vector<bytes> records_of(const bytes& b) {
    // The letters of NuFX with the high bit set on every second one. The master header's own mark,
    // NuFile, differs from it at the fourth byte, so it is not taken for a record.
    const bytes id = {0x4E, 0xF5, 0x46, 0xD8};
    std::vector<bytes> out;
    auto at = std::search(b.begin(), b.end(), id.begin(), id.end());
    while (at != b.end()) {
        // The search starts past the mark just found; from `at` itself it would find the same one
        // again and never move on. With no further mark, the slice runs to the end of the bytes,
        // whatever follows the record included.
        const auto next = std::search(at + 4, b.end(), id.begin(), id.end());
        out.emplace_back(at, next);
        at = next;
    }
    return out;
}

// The generator comes by reference and moves on with each call that draws from it, so the bytes
// depend on the order of the calls as well as on the seed.
bytes sample_data(int kind, std::size_t n, std::mt19937& rng) {
    bytes d(n);
    for (std::size_t i = 0; i < n; ++i)
        switch (kind) {
        case 0: // noise: stored, LZW gains nothing
            d[i] = static_cast<unsigned char>(rng());
            break;
        case 1: // text
            // The text is 37 characters long with its return, so the index wraps before the
            // string's closing zero: i = 36 gives the return, i = 37 the D again.
            d[i] = static_cast<unsigned char>("Dear reader, the cat sat on the mat.\r"[i % 37]);
            break;
        case 2: // zeros: runs
            d[i] = 0;
            break;
        default: // the run-length escape byte and short runs among few values
            // About one byte in five is 0xDB and the rest are 0, 1 or 2, so equal neighbours are
            // common and the escape byte also turns up as plain data.
            d[i] = rng() % 5 == 0 ? 0xDB : static_cast<unsigned char>(rng() % 3);
        }
    return d;
}

TEST(NufxPack, Lzw2ComesBackWhole) {
    // A fixed seed: mt19937 gives the same numbers on every platform, so a failure comes back on
    // the next run.
    std::mt19937 rng(5);
    testing_support::temp_tree tree;
    const std::string archive = tree.path("packed.shk");
    ASSERT_EQ(disk::create_nufx(archive), disk::write_result::ok);
    std::vector<std::pair<std::string, bytes>> files;
    // Sizes around the 4K chunk, and one long enough to fill the LZW table.
    for (std::size_t n : {0u, 1u, 4095u, 4096u, 4097u, 70000u})
        for (int kind = 0; kind < 4; ++kind) {
            const bytes d = sample_data(kind, n, rng);
            const bytes packed = disk::pack::lzw2(d);
            bytes back;
            EXPECT_TRUE(disk::unpack::lzw(packed, 2, d.size(),
                                          [&](const unsigned char* p, std::size_t k) {
                                              // The decoder hands over its output in pieces, and
                                              // they are joined in the order they come.
                                              back.insert(back.end(), p, p + k);
                                              return true;
                                          }))
                << n << " kind " << kind;
            EXPECT_TRUE(back == d) << n << " kind " << kind;
            // Size and kind together make the name unique, as in F4096K2, so none of the 24 adds
            // meets a name already taken.
            files.emplace_back("F" + std::to_string(n) + "K" + std::to_string(kind), d);
        }
    // All the files go in within one edit; the first add that fails ends it, and its result is the
    // one the assertion shows.
    ASSERT_EQ(disk::edit_image(archive,
                               [&](disk::edit& ed) {
                                   for (const auto& [name, d] : files) {
                                       disk::new_file f = ed.name_for(name, false);
                                       const disk::write_result r =
                                           ed.add_file(ed.view().root_key(), f, d);
                                       if (r != disk::write_result::ok) return r;
                                   }
                                   return disk::write_result::ok;
                               }),
              disk::write_result::ok);
    // The skip leaves the test here, after the packer and our own decoder have been compared; only
    // the second reader's part is lost.
    if (!have_nulib2()) GTEST_SKIP() << "nulib2 is missing: not read by a second reader";
    EXPECT_TRUE(nulib2_tests(archive));
    for (const auto& [name, d] : files)
        EXPECT_TRUE(nulib2_extract(tree, archive, name) == d) << name;
}

// Archives made by others, a file added: the records there before are
// copied byte for byte, and nulib2 reads the result whole.
TEST(NufxEdit, ArchivesOfOthersKeepTheirRecords) {
    const bytes note = {'A', ' ', 'n', 'o', 't', 'e', '\r'};
    for (const char* name : {"aw-lzw2.shk", "aw-squeeze.shk", "aw-deflate.shk", "aw-bzip2.shk",
                             "old-archive.shk", "Samples.BXY"}) {
        SCOPED_TRACE(name);
        testing_support::temp_tree tree;
        const std::string archive = tree.path(name);
        const bytes before = file_bytes(data_path(std::string("archives/") + name));
        write_file(archive, before);
        ASSERT_EQ(disk::edit_image(archive,
                                   [&](disk::edit& ed) {
                                       // The name is given with an ending that name_for takes off:
                                       // the record is asked for as NOTE further down.
                                       return ed.add_file(ed.view().root_key(),
                                                          ed.name_for("NOTE.GWP", false), note);
                                   }),
                  disk::write_result::ok);
        const bytes after = file_bytes(archive);
        const std::vector<bytes> old_records = records_of(before), new_records = records_of(after);
        // One record more and no fewer; this also keeps the indexing of new_records below within
        // bounds.
        ASSERT_EQ(new_records.size(), old_records.size() + 1);
        for (std::size_t i = 0; i < old_records.size(); ++i) {
            const bool last = i + 1 == old_records.size();
            // The last record ran to the file's end: in a Binary II wrapper, its padding.
            const bytes& was = old_records[i];
            const bytes& now = new_records[i];
            // The old last record is now followed by the added one, so its new slice ends at that
            // mark and is compared over its own length only. With three old records, 0 and 1 must
            // match whole, 2 as far as the new slice goes, and 3 is the note.
            EXPECT_TRUE(last ? std::equal(now.begin(), now.end(), was.begin()) : now == was) << i;
        }
        disk::open_result r;
        auto v = disk::open_volume(archive, r);
        ASSERT_TRUE(v);
        std::vector<disk::entry> root;
        bool damaged = false;
        ASSERT_TRUE(disk::list(*v, v->root_key(), root, damaged));
        EXPECT_FALSE(damaged);
        // Goes on to the next archive instead of skipping the test, so the checks above still run
        // for each of them.
        if (!have_nulib2()) continue;
        EXPECT_TRUE(nulib2_tests(archive));
        EXPECT_TRUE(nulib2_extract(tree, archive, "NOTE") == note);
    }
}

// Each refusal leaves the archive as it was.
TEST(NufxEdit, RefusalsLeaveTheFileAsItWas) {
    struct row {
        const char* what;
        const char* archive;
        // Empty where the row says nullptr: the archive is then used as it comes.
        std::function<void(bytes&)> damage;
        // Where this only returns ok, the refusal expected has to come from edit_image itself.
        std::function<disk::write_result(disk::edit&)> change;
        disk::write_result expect;
    };
    const bytes data = {1, 2, 3};
    auto root = [](disk::edit& ed) { return ed.view().root_key(); };
    // The key of the first directory in the root, looked up in the edit at hand.
    auto docs = [](disk::edit& ed) {
        std::vector<disk::entry> es;
        bool damaged = false;
        disk::list(ed.view(), ed.view().root_key(), es, damaged);
        for (const disk::entry& e : es)
            if (e.directory) return e.key;
        // Written 0u because a lambda with no declared return type needs the same type from each
        // return, here that of the key.
        return 0u;
    };
    // The lambdas hold data, root and docs by reference, so those must outlive the rows.
    const std::vector<row> rows = {
        {"a record whose header does not check", "aw-lzw2.shk", [](bytes& b) { b[48 + 18] ^= 1; },
         [&](disk::edit&) { return disk::write_result::ok; }, disk::write_result::damaged},
        {"a Binary II wrapper whose master header does not check", "Samples.BXY",
         [](bytes& b) { b[128 + 20] ^= 1; }, [&](disk::edit&) { return disk::write_result::ok; },
         disk::write_result::damaged},
        {"a disk archive", "test-files.sdk", nullptr,
         [&](disk::edit&) { return disk::write_result::ok; }, disk::write_result::read_only},
        {"a name taken", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) {
             return ed.add_file(root(ed), ed.name_for("MATHQUIZ.ASP", false), data);
         },
         disk::write_result::exists},
        {"the same name in other letters", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) {
             disk::new_file f = ed.name_for("x", false);
             // Set after name_for, so add_file gets these very letters and has to find the clash
             // itself.
             f.name = "MathQuiz";
             return ed.add_file(root(ed), f, data);
         },
         disk::write_result::exists},
        {"a directory not empty", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) { return ed.remove(root(ed), "DOCS"); },
         disk::write_result::not_empty},
        {"a locked record removed", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) {
             // The lock and the removal belong to one edit. As the removal is refused, the lock is
             // not written either, which the byte comparison at the end checks.
             const disk::write_result r = ed.set_access(docs(ed), "AW30TEST", true);
             return r == disk::write_result::ok ? ed.remove(docs(ed), "AW30TEST") : r;
         },
         disk::write_result::read_only},
        {"a name with the separator", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) {
             disk::new_file f = ed.name_for("x", false);
             // Put in by hand as well, so that it is add_file that meets the separator.
             f.name = "A:B";
             return ed.add_file(root(ed), f, data);
         },
         disk::write_result::bad_name},
        {"nothing of that name", "aw-lzw2.shk", nullptr,
         [&](disk::edit& ed) { return ed.rename(root(ed), "NOSUCH", ed.name_for("X", false)); },
         disk::write_result::not_found},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        testing_support::temp_tree tree;
        const std::string archive = tree.path(r.archive);
        bytes before = file_bytes(data_path(std::string("archives/") + r.archive));
        // The damage is done to the bytes in memory before they are written out, so the comparison
        // after the edit is with the damaged archive, not the one it was made from.
        if (r.damage) r.damage(before);
        write_file(archive, before);
        EXPECT_EQ(disk::edit_image(archive, r.change), r.expect);
        EXPECT_TRUE(file_bytes(archive) == before);
    }
}

} // namespace
