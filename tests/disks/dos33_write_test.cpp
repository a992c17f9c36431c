// SPDX-License-Identifier: MIT
// Writing into DOS 3.3 images, on copies of the real ones in every form
// the writer takes: after each change the tests' own reader finds the
// whole volume sound and reads back what was written, and so does the
// product's; a refused change leaves the image file as it was.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "disks/edit.h"
#include "disks/filesystems/dos33_edit.h"
#include "support/dos33_check.h"
#include "support/platform_fixture.h"
#include "support/test_files.h"

namespace {

using testing_support::file_bytes;
using bytes = std::vector<unsigned char>;
using disk::write_result;

// Opening with trunc drops whatever stood at the path, so a test may write one image after another
// to the same name and each file ends up exactly b's length.
void spit(const std::string& path, const bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Apple text as txt2gwp makes it: 7-bit ASCII, lines ended by CR.
bytes gwp_text(std::size_t lines, unsigned seed) {
    bytes b;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string line = "Line " + std::to_string(i) + " of letter " + std::to_string(seed);
        b.insert(b.end(), line.begin(), line.end());
        b.push_back('\r');
    }
    return b;
}

// i * 7 alone repeats after 256 bytes, so each sector would look like the last. The i / 251 term
// shifts the sequence: byte 0 is seed, byte 256 is seed + 1, so a sector put in the wrong place
// shows when the data are compared.
bytes pattern(std::size_t n, unsigned seed) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 7 + seed + i / 251) & 0xFF);
    return b;
}

// A random-access text file as DOS reads it: records far apart, zeros
// between them (whole sectors of zeros are holes on the disk).
bytes records(unsigned length, std::initializer_list<unsigned> numbers) {
    bytes b;
    for (unsigned n : numbers) {
        // Zeros fill the gap up to record n. The numbers must rise, since resize to a smaller size
        // would cut off records already written. With length 127, records 0, 2000 and 4000 start
        // at bytes 0, 254,000 and 508,000.
        b.resize(n * length, 0);
        const std::string r = "RECORD " + std::to_string(n) + "\r";
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// The image forms the writer takes, each made from a real DOS 3.3 volume
// (or the blank one): how to make the file, and how to get its volume
// back in DOS order for the tests' reader.
struct form {
    const char* name;
    // A name under images/ in the test data. An empty one makes the blank volume, and the endings
    // .gz and .2mg choose how make() copies the file.
    const char* file;
    bool prodos_order;
};
// Tests pick rows by index: 0 for a volume with files on it, 1 for gzip, 2 for 2IMG, 4 for the
// blank one. Add new forms at the end, or correct those indexes.
constexpr form Forms[] = {
    {"plain .do", "simple-sparse.do", false},
    {"gzip", "dos-files.do.gz", false},
    {"2IMG", "dos33-disk.2mg", false},
    {"ProDOS order", "simple-sparse.do", true},
    {"blank", "", false},
};

class Dos33Write : public ::testing::Test {
  protected:
    // Writes a new working image into the test's own directory and returns its path. Several forms
    // share the name disk.dsk, so a second make() may overwrite the first image. It also sets
    // order_, so check() suits the form made last.
    std::string make(const form& f) {
        const std::string src = testing_support::data_path(std::string("images/") + f.file);
        std::string dest = tree.path(std::string("disk") + (f.prodos_order ? ".po" : ".dsk"));
        if (!*f.file) {
            spit(dest, dos33_check::blank_volume());
        } else if (std::string(f.file).ends_with(".gz")) {
            // The compressed bytes are copied as they are, and the name grows to disk.dsk.gz.
            dest += ".gz";
            spit(dest, file_bytes(src));
        } else if (std::string(f.file).ends_with(".2mg")) {
            // The 2IMG flags are a little-endian 32-bit word at 0x10, so bit 31, the lock, is the
            // top bit of byte 0x13. With it set the image would count as write-protected and no
            // edit could be tried.
            bytes b = file_bytes(src);
            b[0x13] &= 0x7F; // not locked
            spit(dest, b);
        } else {
            // volume_bytes gives the sectors in DOS order whatever the source, so ProDOS order
            // needs one reordering on the way out.
            const bytes b = dos33_check::volume_bytes(src);
            spit(dest, f.prodos_order ? dos33_check::prodos_ordered(b) : b);
        }
        order_ = f.prodos_order;
        return dest;
    }

    // Reads the volume with the tests' own reader and expects no problems, but returns the report
    // either way so the caller can go on to compare files. The message's front() is reached only
    // when the expectation fails, which means the list is not empty.
    dos33_check::report check(const std::string& path, const std::string& after) {
        dos33_check::report r = dos33_check::read(dos33_check::volume_bytes(path, order_));
        EXPECT_TRUE(r.problems.empty())
            << after << ": " << r.problems.size() << " problems, first " << r.problems.front();
        return r;
    }

    // The file as the product reads it from the image.
    bool product_reads(const std::string& path, const std::string& name, bytes& out) {
        disk::open_result res;
        auto v = disk::open_volume(path, res);
        if (!v) return false;
        std::vector<disk::entry> es;
        bool damaged = false;
        // A listing flagged as damaged counts as a failed read, even if the wanted name is in it.
        if (!disk::list(*v, v->root_key(), es, damaged) || damaged) return false;
        for (const disk::entry& e : es)
            if (e.name == name) {
                // Cleared only once the name is found, so one buffer can serve several reads and a
                // file that is missing leaves it alone.
                out.clear();
                return disk::read_file(*v, e, [&](const unsigned char* p, std::size_t n) {
                    out.insert(out.end(), p, p + n);
                    return true;
                });
            }
        return false;
    }

    // Working copies left beside the image.
    int copies_left() {
        // Counts the names in the test's directory that contain ".bivert-", adding each comparison
        // as 0 or 1. Edits must have ended before the call, or a copy still in use would be
        // counted.
        int n = 0;
        DIR* d = ::opendir(tree.root().c_str());
        while (dirent* de = ::readdir(d))
            n += std::string(de->d_name).find(".bivert-") != std::string::npos;
        ::closedir(d);
        return n;
    }

    testing_support::temp_tree tree;
    // Whether the image made last holds its sectors in ProDOS order. Set by make() and read by
    // check(), which needs it because the reader expects DOS order.
    bool order_ = false;
};

// Two halves: each form must pass the check before any edit, so that later problems can be laid to
// the edit; then two faults are planted to show that the check does not pass everything.
TEST_F(Dos33Write, RealVolumesStartSound) {
    for (const form& f : Forms) {
        SCOPED_TRACE(f.name);
        check(make(f), "as found");
    }
    // The check finds faults: a file's sector marked free, a count that lies.
    bytes v = dos33_check::volume_bytes(make(Forms[0]));
    const dos33_check::report before = dos33_check::read(v);
    ASSERT_FALSE(before.files.empty());
    // Sectors are numbered track * 16 + sector through the tests, so number 301 is track 18,
    // sector 13.
    const unsigned owned = before.files[0].sectors[0];
    // The VTOC is track 17, sector 0, and its bit map starts at 0x38 with four bytes a track. The
    // first byte holds sectors 15 to 8, the second 7 to 0, and a set bit means free. For sector
    // 301 this sets bit 5 of the byte at 0x38 + 72.
    v[17 * 16 * 256 + 0x38 + 4 * (owned / 16) + (owned % 16 >= 8 ? 0 : 1)] |=
        static_cast<unsigned char>(1u << (owned % 8));
    // Track 17, sector 15 is the first catalog sector. Its first file entry starts at 0x0B, and
    // the entry's sector count is at 0x21 within it, so this makes the count one too high.
    v[(17 * 16 + 15) * 256 + 0x0B + 0x21] += 1;
    const auto problems = dos33_check::read(v).problems;
    // Fatal, because the next two lines index the list. They also rely on the order in which the
    // reader reports: the wrong count first, then the bit map.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("counts"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("marked free"), std::string::npos) << problems[1];
}

// Takes one image through the whole life of its files, with a commit and a full check after each
// stage. Each stage starts from what the last one left, so the order matters: the removals at the
// end must bring back the volume recorded at the start.
TEST_F(Dos33Write, EveryChangeKeepsTheVolumeSoundInEveryForm) {
    for (const form& f : Forms) {
        SCOPED_TRACE(f.name);
        const std::string path = make(f);
        const dos33_check::report original = check(path, "as found");
        // The letter is 590 bytes, three sectors. The big text is 42,890 bytes, 168 sectors, which
        // is more than the 122 one track/sector list can name, so it needs a second list.
        const bytes letter = gwp_text(30, 1), big = gwp_text(2000, 2);
        const bytes sparse = records(127, {0, 2000, 4000}), code = pattern(3000, 3);
        {
            std::unique_ptr<disk::edit> ed;
            ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
            // The type asked for is ProDOS's: 0x04 is text and 0x06 binary. The catalog has DOS's
            // own codes, 0x00 for text and 0x04 for binary, which is why the checks further down
            // expect other numbers.
            EXPECT_EQ(ed->name_for("LETTER.GWP", false).file_type, 0x04);
            ASSERT_EQ(ed->add_file(0, {"LETTER", 0x04}, letter), write_result::ok);
            ASSERT_EQ(ed->add_file(0, {"CODE.BIN", 0x06, 0x2000}, code), write_result::ok);
            disk::new_file locked{"RECORDS", 0x04};
            locked.locked = true;
            ASSERT_EQ(ed->add_file(0, locked, sparse), write_result::ok);
            ASSERT_EQ(ed->commit(), write_result::ok);
        }
        EXPECT_EQ(copies_left(), 0);
        dos33_check::report r = check(path, "files added");
        // Two lists and the data sectors, where they fit.
        const unsigned big_needs = 2 + static_cast<unsigned>((big.size() + 255) / 256);
        // Free space differs from form to form, so the same add must succeed on some images and
        // may be refused as full on others. Both outcomes are tested, and the later stages follow
        // this flag.
        const bool big_fits = r.free_sectors >= big_needs;
        {
            std::unique_ptr<disk::edit> ed;
            ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
            ASSERT_EQ(ed->add_file(0, {"BIG TEXT", 0x04}, big),
                      big_fits ? write_result::ok : write_result::full);
            // When the add was refused the edit is dropped without a commit, and the check that
            // follows must still find the three files added before.
            if (big_fits) {
                ASSERT_EQ(ed->commit(), write_result::ok);
            }
        }
        r = check(path, "a big file added");
        ASSERT_TRUE(r.find("LETTER") && r.find("CODE.BIN") && r.find("RECORDS"));
        EXPECT_EQ(r.find("LETTER")->type, 0x00u);
        EXPECT_EQ(r.find("LETTER")->text(), letter);
        EXPECT_EQ(r.find("LETTER")->stored[0], 'L' | 0x80); // high-bit ASCII
        EXPECT_EQ(r.find("LETTER")->stored[18], 0x8D);      // and CR ends lines
        EXPECT_EQ(r.find("CODE.BIN")->type, 0x04u);
        // A DOS 3.3 catalog entry has no field for a load address. A binary file carries address
        // and length in front of its data, so the address and the contents are checked apart.
        EXPECT_EQ(r.find("CODE.BIN")->address(), 0x2000u);
        EXPECT_EQ(r.find("CODE.BIN")->binary(), code);
        EXPECT_TRUE(r.find("RECORDS")->locked);
        EXPECT_EQ(r.find("RECORDS")->text(), sparse);
        // Records up to 508,000 bytes in: 17 lists for its 1,985 sectors,
        // three of them written, the rest holes.
        EXPECT_EQ(r.find("RECORDS")->sectors.size(), 20u);
        if (big_fits) {
            ASSERT_TRUE(r.find("BIG TEXT"));
            EXPECT_EQ(r.find("BIG TEXT")->text(), big);
        }
        bytes back;
        for (auto [name, want] :
             {std::pair{"LETTER", letter}, {"CODE.BIN", code}, {"RECORDS", sparse}}) {
            ASSERT_TRUE(product_reads(path, name, back)) << name;
            EXPECT_EQ(back, want) << name;
        }

        // Renamed, locked and unlocked; a locked file is neither renamed nor removed.
        {
            std::unique_ptr<disk::edit> ed;
            ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
            // The two refusals must not spoil the edit, since the same one goes on to make three
            // changes and commit them. LETTER is renamed before it is locked because a locked file
            // cannot be renamed.
            EXPECT_EQ(ed->remove(0, "RECORDS"), write_result::read_only);
            EXPECT_EQ(ed->rename(0, "RECORDS", {"X", 0x04}), write_result::read_only);
            ASSERT_EQ(ed->set_access(0, "RECORDS", false), write_result::ok);
            ASSERT_EQ(ed->rename(0, "LETTER", {"LETTER TO MOM", 0x04}), write_result::ok);
            ASSERT_EQ(ed->set_access(0, "LETTER TO MOM", true), write_result::ok);
            ASSERT_EQ(ed->commit(), write_result::ok);
        }
        r = check(path, "renamed");
        ASSERT_TRUE(r.find("LETTER TO MOM"));
        EXPECT_FALSE(r.find("LETTER"));
        EXPECT_TRUE(r.find("LETTER TO MOM")->locked);
        EXPECT_FALSE(r.find("RECORDS")->locked);

        // Every file added removed: the volume is as it was, its bit map
        // to the sector (a removal frees exactly the file's sectors, holes
        // and all).
        {
            std::unique_ptr<disk::edit> ed;
            ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
            // Locked in the stage before, so it has to be unlocked first. RECORDS was already
            // unlocked there.
            ASSERT_EQ(ed->set_access(0, "LETTER TO MOM", false), write_result::ok);
            for (const char* n : {"LETTER TO MOM", "CODE.BIN", "RECORDS"})
                ASSERT_EQ(ed->remove(0, n), write_result::ok) << n;
            if (big_fits) {
                ASSERT_EQ(ed->remove(0, "BIG TEXT"), write_result::ok);
            }
            ASSERT_EQ(ed->commit(), write_result::ok);
        }
        r = check(path, "removed");
        EXPECT_EQ(r.free, original.free);
        ASSERT_EQ(r.files.size(), original.files.size());
        // Compared by position, so the files that were there from the start must also keep their
        // order in the catalog.
        for (std::size_t i = 0; i < r.files.size(); ++i) {
            EXPECT_EQ(r.files[i].name, original.files[i].name);
            EXPECT_EQ(r.files[i].stored, original.files[i].stored);
        }
    }
}

TEST_F(Dos33Write, AGzipImageStaysGzipAndA2imgHeaderStays) {
    const std::string gz = make(Forms[1]);
    // The gzip image is disk.dsk.gz and this one disk.dsk, so the second make() leaves the first
    // image in place.
    const std::string two = make(Forms[2]);
    const bytes header = file_bytes(two);
    for (const std::string& path : {gz, two}) {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        ASSERT_EQ(ed->add_file(0, {"NOTE", 0x04}, gwp_text(2, 9)), write_result::ok);
        ASSERT_EQ(ed->commit(), write_result::ok);
    }
    const bytes now = file_bytes(gz);
    ASSERT_GE(now.size(), 2u);
    // 0x1F 0x8B opens every gzip stream; a writer that put back the plain volume would fail here.
    EXPECT_EQ(now[0], 0x1F);
    EXPECT_EQ(now[1], 0x8B);
    const bytes after = file_bytes(two);
    // Equal sizes are required before the header is compared, so the comparison of 64 bytes cannot
    // run past the end of the new file.
    ASSERT_EQ(after.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + 64, after.begin()));
}

TEST_F(Dos33Write, RefusalsLeaveTheImageAsItWas) {
    const std::string path = make(Forms[4]);
    {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        // Committed first, so that the cases below have a name to collide with and a file to try
        // renaming.
        ASSERT_EQ(ed->add_file(0, {"LETTER", 0x04}, gwp_text(3, 1)), write_result::ok);
        ASSERT_EQ(ed->commit(), write_result::ok);
    }
    const bytes before = file_bytes(path);
    // Text is stored with bit 7 set and without a byte length, so neither a bit 7 of its own nor
    // zeros at its end could be read back. Names are limited to 30 characters and may hold no
    // comma. The last row's text is 196,890 bytes against a disk of 143,360.
    const struct {
        const char* what;
        disk::new_file f;
        bytes data;
        write_result want;
    } cases[] = {
        {"the same name", {"LETTER", 0x04}, gwp_text(1, 2), write_result::exists},
        {"the same name in other letters", {"Letter", 0x04}, gwp_text(1, 2), write_result::exists},
        {"an AppleWorks document", {"MEMO", 0x1A}, pattern(300, 1), write_result::refused},
        {"an AppleWorks data base", {"MEMO", 0x19}, pattern(300, 1), write_result::refused},
        {"text with bit 7 set", {"HIGH", 0x04}, {'A', 0xC1, '\r'}, write_result::refused},
        {"text ending in zeros", {"ZEROS", 0x04}, {'A', '\r', 0}, write_result::refused},
        {"a binary file over 64K", {"HUGE", 0x06}, pattern(70000, 1), write_result::refused},
        {"a type DOS keeps no file of", {"SYSTEM", 0xFF}, pattern(30, 1), write_result::refused},
        {"a name of 31 characters",
         {std::string(31, 'N'), 0x04},
         gwp_text(1, 1),
         write_result::bad_name},
        {"a comma", {"A,B", 0x04}, gwp_text(1, 1), write_result::bad_name},
        {"more than the disk holds", {"HUGE", 0x04}, gwp_text(9000, 1), write_result::full},
    };
    for (const auto& c : cases) {
        // Each case gets its own edit, which is dropped without a commit, so no refusal can affect
        // the next case.
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        EXPECT_EQ(ed->add_file(0, c.f, c.data), c.want) << c.what;
    }
    {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        unsigned key = 0;
        // DOS 3.3 has a single catalog and no directories, so making one is refused on any volume.
        EXPECT_EQ(ed->make_dir(0, {"LETTERS", 0x0F}, key), write_result::read_only);
        EXPECT_EQ(ed->remove(0, "NOTHING"), write_result::not_found);
        // The name stays the same and only the type differs. Text and binary files are stored in
        // different ways, so a rename that would turn one into the other is refused.
        EXPECT_EQ(ed->rename(0, "LETTER", {"LETTER", 0x1A}), write_result::refused);
        EXPECT_EQ(ed->rename(0, "LETTER", {"LETTER", 0x06}), write_result::refused);
    }
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(copies_left(), 0);

    // A catalog of 15 sectors holds 105 files; the 106th finds it full.
    {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        // Seven entries a sector make 15 * 7 = 105 places. LETTER has one of them and F1 to F104
        // take the rest. The refused add after them must not undo these, as the commit then has to
        // write all 105.
        for (int i = 1; i < 105; ++i)
            ASSERT_EQ(ed->add_file(0, {"F" + std::to_string(i), 0x04}, {}), write_result::ok) << i;
        EXPECT_EQ(ed->add_file(0, {"ONE MORE", 0x04}, {}), write_result::dir_full);
        ASSERT_EQ(ed->commit(), write_result::ok);
    }
    const dos33_check::report r = check(path, "catalog filled");
    EXPECT_EQ(r.files.size(), 105u);
}

// A volume whose catalog or lists make no sense is not written: begin
// refuses it as damaged and the file stays as it was.
TEST_F(Dos33Write, DamagedVolumesAreNotWritten) {
    const bytes good = dos33_check::volume_bytes(make(Forms[0]));
    const dos33_check::report r = dos33_check::read(good);
    ASSERT_GE(r.files.size(), 2u);
    // The first is the sector of file 0's first track/sector list, the second the last sector that
    // file 1 owns. Writing the second into the first makes two files claim one sector.
    const unsigned first_list = r.files[0].sectors[0], other_data = r.files[1].sectors.back();
    const std::size_t cat = (17 * 16 + 15) * 256;
    // One byte to overwrite in a good volume. Where a track and sector pair is needed, the loop
    // adds the sector byte.
    struct damage {
        const char* what;
        std::size_t at;
        unsigned char value;
    } cases[] = {
        {"a catalog that loops", cat + 1, 17}, // and points at itself
        {"a catalog that leaves the disk", cat + 1, 40},
        {"a list that leaves the disk", first_list * 256 + 0x0C, 99},
        {"a sector two files claim", first_list * 256 + 0x0C,
         static_cast<unsigned char>(other_data / 16)},
        {"a VTOC of 13 sectors a track", 17 * 16 * 256 + 0x35, 13},
    };
    for (const damage& d : cases) {
        bytes b = good;
        b[d.at] = d.value;
        // A catalog sector's link is its track at +1 and its sector at +2. Track 17 with sector 15
        // is the first catalog sector itself, hence the loop; track 40 is past the last track, 34,
        // whatever the sector.
        if (d.at == cat + 1) b[cat + 2] = 15;
        // Offset 0x0C is the list's first track/sector pair, so the sector half goes into the next
        // byte. The row with track 99 is left alone, as no sector of a 35-track disk gives that
        // track.
        if (d.value == other_data / 16 && d.at == first_list * 256 + 0x0C)
            b[d.at + 1] = static_cast<unsigned char>(other_data % 16);
        const std::string path = tree.path("damaged.dsk");
        spit(path, b);
        std::unique_ptr<disk::edit> ed;
        const write_result got = disk::begin_edit(path, ed);
        EXPECT_NE(got, write_result::ok) << d.what;
        EXPECT_EQ(file_bytes(path), b) << d.what;
    }
    EXPECT_EQ(copies_left(), 0);
}

// A bit map that calls a sector in use free is not believed: the sector
// is not given to a new file.
TEST_F(Dos33Write, ABitMapThatLiesIsNotBelieved) {
    const std::string path = make(Forms[4]);
    {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        ASSERT_EQ(ed->add_file(0, {"FIRST", 0x04}, gwp_text(100, 1)), write_result::ok);
        ASSERT_EQ(ed->commit(), write_result::ok);
    }
    // The blank form is a bare volume in DOS order, so file offsets are volume offsets and the map
    // can be changed in place.
    bytes b = file_bytes(path);
    for (unsigned t = 3; t < 35; ++t) // every sector free, the first file's too
        if (t != 17) b[17 * 16 * 256 + 0x38 + 4 * t] = b[17 * 16 * 256 + 0x39 + 4 * t] = 0xFF;
    spit(path, b);
    {
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(path, ed), write_result::ok);
        // Were the map believed, this file could be given FIRST's sectors and overwrite them.
        ASSERT_EQ(ed->add_file(0, {"SECOND", 0x04}, gwp_text(100, 2)), write_result::ok);
        ASSERT_EQ(ed->commit(), write_result::ok);
    }
    // The check reports an owned sector marked free, so passing it also means that the commit
    // marked FIRST's sectors as used again.
    const dos33_check::report r = check(path, "second file added");
    EXPECT_EQ(r.find("FIRST")->text(), gwp_text(100, 1));
    EXPECT_EQ(r.find("SECOND")->text(), gwp_text(100, 2));
}

TEST(Dos33Names, DosNamesBecomeDos33NamesAndTypes) {
    // The .gwp, .awp, .adb and .asp endings become a type and leave the name, while .doc stays and
    // gives binary. A leading digit gets an A in front, a comma becomes a period, and the long
    // name is cut to 30 characters. AppleWorks types are reported here although add_file refuses
    // such documents.
    const struct {
        const char* typed;
        const char* name;
        unsigned char type;
    } cases[] = {
        {"letter.gwp", "LETTER", 0x04},
        {"Letter-To.GWP", "LETTER-TO", 0x04},
        {"memo.awp", "MEMO", 0x1A},
        {"names.adb", "NAMES", 0x19},
        {"sums.asp", "SUMS", 0x1B},
        {"readme.doc", "README.DOC", 0x06},
        {"1990.gwp", "A1990", 0x04},
        {"a,b.gwp", "A.B", 0x04},
        {"abcdefghijklmnopqrstuvwxyz0123456789.gwp", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0x04},
    };
    for (const auto& c : cases) {
        const disk::new_file n = disk::dos33_name_for(c.typed, false);
        EXPECT_EQ(n.name, c.name) << c.typed;
        EXPECT_EQ(n.file_type, c.type) << c.typed;
    }
}

} // namespace
