// SPDX-License-Identifier: MIT
// The edit interface against every kind that is written, one set of cases
// for the table of kinds: changes read back from the edit's view and from
// the file; a failed or abandoned change (a full disk, a host that refuses
// the bytes) leaves the file byte for byte; the container around the
// volume comes out right (a 2IMG header and trailer kept, a DiskCopy
// checksum that a reader written here agrees with, a gzip image still
// gzip, a ShrinkIt archive whole to nulib2); and the write guarantees hold
// for each: writers take turns, another program's save meanwhile loses
// nothing, a signal in the middle leaves no working copy. Kinds never
// written refuse to begin, as a write-protected disk.
//
// A kind joins by a row in Writable_kinds: how to make a small blank
// image of it, what it holds besides the volume, and a check of its volume.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "disks/archives/archive.h"
#include "disks/edit.h"
#include "disks/edit/working_copy.h"
#include "disks/write.h"
#include "support/dos33_check.h"
#include "support/edit_hooks.h"
#include "support/platform_fixture.h"
#include "support/prodos_check.h"
#include "support/test_files.h"

namespace {

using testing_support::file_bytes;
using bytes = std::vector<unsigned char>;
using disk::write_result;

// i * 13 repeats every 256 bytes, so the i / 509 term is what tells blocks apart: byte 0 is seed
// and byte 512 is seed + 1. A block missing or out of place therefore shows in a comparison.
bytes pattern(std::size_t n, unsigned seed) {
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 13 + seed + i / 509) & 0xFF);
    return b;
}

// A blank 140K ProDOS volume's bytes.
bytes blank_prodos(const testing_support::temp_tree& tree) {
    const std::string p = tree.path("blank.tmp");
    std::filesystem::remove(p);
    // 280 blocks of 512 bytes are 143,360 bytes, the size a 140K disk has in the other container
    // rows too.
    EXPECT_EQ(disk::format_prodos(p, 280, "KIND"), write_result::ok);
    bytes b = file_bytes(p);
    // The scratch file shares the directory with the image, and expect_alone() would count it as a
    // leftover.
    std::filesystem::remove(p);
    return b;
}

// Lowest byte first, as 2IMG headers have it: 280 is stored as 18 01 00 00. The caller must have
// made b long enough, at least at + 4 bytes.
void put_le32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Highest byte first, as DiskCopy headers have it: 280 is stored as 00 00 01 18.
void put_be32(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::uint32_t be32(const bytes& b, std::size_t at) {
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// DiskCopy 4.2's data checksum: each big-endian word added, the sum turned
// right one bit after each.
std::uint32_t diskcopy_sum(const unsigned char* p, std::size_t n) {
    std::uint32_t sum = 0;
    // Works on whole words, so an odd last byte would be left out; disk data have an even length.
    // For the words 0001 and 0002 the sum goes 1, turned to 80000000, then 80000002, turned to
    // 40000001.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        sum += static_cast<std::uint32_t>(p[i] << 8 | p[i + 1]);
        sum = sum >> 1 | sum << 31;
    }
    return sum;
}

constexpr std::size_t Two_img_header = 64;
// Stored after the volume in the 2IMG row as its trailer, which an edit must carry over unchanged.
const std::string Two_img_comment = "made for the edit tests";
// 0x54 bytes, with the data right behind. Both the maker and the check of the DiskCopy row count
// from here.
constexpr std::size_t Diskcopy_header = 84;

bytes gzip_of(const bytes& in) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Deflate is called just once with Z_FINISH, so the buffer has to hold the whole result from
    // the start. It is cut to the bytes really written afterwards.
    bytes out(deflateBound(&z, in.size()) + 32);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bytes gunzip(const std::string& path) {
    bytes out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[1 << 14];
    // gzread returns 0 at the end and -1 on an error, and both end the loop. A broken stream thus
    // comes back short, and the rows' size checks catch it. It also passes plain data through
    // unchanged, so those rows look at the magic bytes separately.
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    return out;
}

std::vector<std::string> prodos_problems(const std::string& path) {
    disk::open_result r;
    auto im = disk::open(path, r);
    // An image that cannot be opened is reported as a problem like any other, so that the caller's
    // one test for an empty list covers it.
    if (!im) return {"does not open"};
    return prodos_check::check(*im);
}

// Text as a text file holds it: 7-bit ASCII, lines ended by CR.
bytes text_pattern(std::size_t n, unsigned seed) {
    // Every 61st byte is a CR, the first at offset 60, and the others run from 0x20 to 0x7E. With
    // no zeros and no bit 7 the same bytes can be stored as a DOS 3.3 text file, which refuses
    // text with either bit 7 or zeros at its end.
    bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i % 61 == 60 ? '\r' : ' ' + (i * 7 + seed) % 95);
    return b;
}

std::vector<std::string> dos33_problems(const std::string& path) {
    // Only the .po row holds a DOS volume in ProDOS order; the reader needs DOS order, so the file
    // name decides whether the sectors are put back.
    const bytes volume = dos33_check::volume_bytes(path, path.ends_with(".po"));
    const dos33_check::report r = dos33_check::read(volume);
    return r.problems;
}

// One kind of image as the shared tests see it. The three functions are plain pointers, so the
// lambdas in the table can capture nothing and get what they need as arguments.
struct kind_row {
    // Also becomes part of the test's name once all but letters and digits is dropped, so
    // "DiskCopy 4.2" gives DiskCopy42. Two rows must not end up the same after that.
    const char* name;
    const char* file; // the image's file name
    // The image's bytes, made from a blank volume's.
    bytes (*make)(const testing_support::temp_tree& tree);
    // What the container holds besides the volume, as it must be after a
    // change: empty when it is right, else what is wrong.
    std::string (*container_fault)(const bytes& before, const std::string& path);
    // Faults in the volume itself, as opposed to its container. An empty list means sound.
    std::vector<std::string> (*problems)(const std::string& path);
    bool directories; // the kind has sub-directories
    bool dates;       // the kind keeps dates
    bool bounded;     // the kind holds a fixed amount (a disk), so a big file finds it full
};

// GoogleTest finds this by the type's namespace and prints the row's name in its messages, rather
// than the raw bytes of the struct.
void PrintTo(const kind_row& k, std::ostream* os) {
    *os << k.name;
}

const kind_row Writable_kinds[] = {
    {"ProDOS", "kind.po", blank_prodos,
     [](const bytes&, const std::string&) { return std::string(); }, prodos_problems, true, true,
     true},
    {"2IMG", "kind.2mg",
     [](const testing_support::temp_tree& tree) {
         const bytes volume = blank_prodos(tree);
         bytes b(Two_img_header, 0);
         // The four-byte magic 2IMG followed by a four-byte creator code.
         std::memcpy(b.data(), "2IMGTEST", 8);
         b[8] = Two_img_header;
         b[10] = 1;              // version
         put_le32(b, 0x0C, 1);   // ProDOS order
         put_le32(b, 0x14, 280); // blocks
         // Offset and length of the data, then offset and length of the comment. The volume is
         // 143,360 bytes, so the comment starts at 143,424 and is 23 bytes long.
         put_le32(b, 0x18, Two_img_header);
         put_le32(b, 0x1C, static_cast<std::uint32_t>(volume.size()));
         put_le32(b, 0x20, static_cast<std::uint32_t>(Two_img_header + volume.size()));
         put_le32(b, 0x24, static_cast<std::uint32_t>(Two_img_comment.size()));
         b.insert(b.end(), volume.begin(), volume.end());
         b.insert(b.end(), Two_img_comment.begin(), Two_img_comment.end());
         return b;
     },
     [](const bytes& before, const std::string& path) {
         const bytes after = file_bytes(path);
         // Sizes come first: the comparisons after it use lengths taken from the old image and
         // could otherwise read past the end of the new one.
         if (after.size() != before.size()) return std::string("size changed");
         if (!std::equal(before.begin(), before.begin() + Two_img_header, after.begin()))
             return std::string("header changed");
         // Measured from the end of both files, where the comment lies.
         if (!std::equal(before.end() - static_cast<long>(Two_img_comment.size()), before.end(),
                         after.end() - static_cast<long>(Two_img_comment.size())))
             return std::string("comment changed");
         return std::string();
     },
     prodos_problems, true, true, true},
    {"DiskCopy 4.2", "kind.image",
     [](const testing_support::temp_tree& tree) {
         const bytes volume = blank_prodos(tree);
         bytes b(Diskcopy_header, 0);
         // The disk name is a Pascal string, so this is the length of KIND and the letters follow
         // it.
         b[0] = 4;
         std::memcpy(b.data() + 1, "KIND", 4);
         put_be32(b, 0x40, static_cast<std::uint32_t>(volume.size()));
         put_be32(b, 0x44, 0); // no tags
         // The sum covers the data alone. It must be right from the start, so that a wrong one
         // after an edit can only come from the edit.
         put_be32(b, 0x48, diskcopy_sum(volume.data(), volume.size()));
         b[0x50] = 0; // 400K GCR, as near as a 140K disk comes
         b[0x51] = 0x12;
         b[0x52] = 0x01;
         b.insert(b.end(), volume.begin(), volume.end());
         return b;
     },
     [](const bytes& before, const std::string& path) {
         const bytes after = file_bytes(path);
         if (after.size() != before.size()) return std::string("size changed");
         // The header is compared in two parts, around the four bytes at 0x48. Those hold the data
         // checksum, which has to change with the data and is worked out afresh below.
         if (!std::equal(before.begin(), before.begin() + 0x48, after.begin()) ||
             !std::equal(before.begin() + 0x4C, before.begin() + Diskcopy_header,
                         after.begin() + 0x4C))
             return std::string("header changed");
         if (be32(after, 0x48) !=
             diskcopy_sum(after.data() + Diskcopy_header, after.size() - Diskcopy_header))
             return std::string("data checksum wrong");
         return std::string();
     },
     prodos_problems, true, true, true},
    {"gzip", "kind.po.gz",
     [](const testing_support::temp_tree& tree) { return gzip_of(blank_prodos(tree)); },
     [](const bytes&, const std::string& path) {
         const bytes after = file_bytes(path);
         // Needed besides the size check, because gunzip() would read an uncompressed volume just
         // as happily.
         if (after.size() < 2 || after[0] != 0x1F || after[1] != 0x8B)
             return std::string("no longer gzip");
         if (gunzip(path).size() != 280u * 512) return std::string("inflates to the wrong size");
         return std::string();
     },
     prodos_problems, true, true, true},
    {"DOS 3.3", "kind.dsk",
     [](const testing_support::temp_tree&) { return dos33_check::blank_volume(); },
     [](const bytes&, const std::string&) { return std::string(); }, dos33_problems, false, false,
     true},
    {"DOS 3.3 in ProDOS order", "kind.po",
     [](const testing_support::temp_tree&) {
         // The same blank volume as in the row above with its sectors rearranged, so the product
         // has to tell a DOS volume from a ProDOS one in a .po file.
         return dos33_check::prodos_ordered(dos33_check::blank_volume());
     },
     [](const bytes&, const std::string&) { return std::string(); }, dos33_problems, false, false,
     true},
    {"DOS 3.3 2IMG", "kind.2mg",
     [](const testing_support::temp_tree&) {
         const bytes volume = dos33_check::blank_volume();
         bytes b(Two_img_header, 0);
         std::memcpy(b.data(), "2IMGTEST", 8);
         b[8] = Two_img_header;
         b[10] = 1;            // version
         // The one field that tells the reader how the sectors are arranged; the 2IMG row for
         // ProDOS has 1 here. This image has no comment, so its file ends with the volume.
         put_le32(b, 0x0C, 0); // DOS order
         put_le32(b, 0x18, Two_img_header);
         put_le32(b, 0x1C, static_cast<std::uint32_t>(volume.size()));
         b.insert(b.end(), volume.begin(), volume.end());
         return b;
     },
     [](const bytes& before, const std::string& path) {
         const bytes after = file_bytes(path);
         if (after.size() != before.size()) return std::string("size changed");
         if (!std::equal(before.begin(), before.begin() + Two_img_header, after.begin()))
             return std::string("header changed");
         return std::string();
     },
     dos33_problems, false, false, true},
    {"DOS 3.3 gzip", "kind.do.gz",
     [](const testing_support::temp_tree&) { return gzip_of(dos33_check::blank_volume()); },
     [](const bytes&, const std::string& path) {
         const bytes after = file_bytes(path);
         if (after.size() < 2 || after[0] != 0x1F || after[1] != 0x8B)
             return std::string("no longer gzip");
         // 35 tracks of 16 sectors of 256 bytes, 143,360 in all.
         if (gunzip(path).size() != 35u * 16 * 256)
             return std::string("inflates to the wrong size");
         return std::string();
     },
     dos33_problems, false, false, true},

    {"ShrinkIt", "kind.shk",
     [](const testing_support::temp_tree& tree) {
         const std::string p = tree.path("blank.tmp");
         std::filesystem::remove(p);
         // An archive has no blank volume to wrap, so the product makes an empty one, which is
         // read into memory and its file removed.
         EXPECT_EQ(disk::create_nufx(p), write_result::ok);
         bytes b = file_bytes(p);
         std::filesystem::remove(p);
         return b;
     },
     [](const bytes&, const std::string& path) {
         // An archive reader we did not write finds every record whole.
         if (std::system("command -v nulib2 >/dev/null 2>&1") != 0) return std::string();
         // Exit status 0 from nulib2 -t means no fault. This is the row's only check of the
         // archive's structure, since its problems function returns an empty list; on a host
         // without nulib2 the test relies on the product's own reading. The path stands in single
         // quotes, so it must not contain one.
         return std::system(("nulib2 -t '" + path + "' >/dev/null 2>&1").c_str()) == 0
                    ? std::string()
                    : std::string("nulib2 -t fails");
     },
     [](const std::string&) { return std::vector<std::string>(); }, true, true, false},
};

// Each test gets a directory of its own with one new image of its kind in it. The helpers open the
// file afresh whenever they are called, so they see what has reached the file and not what an edit
// still holds.
class EditKinds : public ::testing::TestWithParam<kind_row> {
  protected:
    void SetUp() override {
        image = tree.path(GetParam().file);
        testing_support::write_file(image, GetParam().make(tree));
        // Read back from the file, so later comparisons are between two readings of the same path.
        made = file_bytes(image);
    }

    // The root's entries of the volume in the file, by name.
    std::vector<disk::entry> root_entries(const disk::volume& v) {
        std::vector<disk::entry> es;
        bool damaged = false;
        // Expectations here do not stop the test: GoogleTest's fatal assertions need a function
        // returning void, and this one returns the entries.
        EXPECT_TRUE(disk::list(v, disk::root_key(v), es, damaged));
        EXPECT_FALSE(damaged);
        return es;
    }
    std::vector<disk::entry> root_entries() {
        disk::open_result r;
        const auto v = disk::open_volume(image, r);
        if (!v) {
            ADD_FAILURE() << "does not open";
            return {};
        }
        return root_entries(*v);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const disk::entry& e : root_entries())
            out.push_back(e.name);
        // Sorted, so that tests can compare names without depending on where a kind puts a new
        // entry.
        std::sort(out.begin(), out.end());
        return out;
    }
    bytes data_of(const disk::volume& v, const disk::entry& e) {
        bytes out;
        EXPECT_TRUE(disk::read_file(v, e, [&](const unsigned char* p, std::size_t n) {
            out.insert(out.end(), p, p + n);
            return true;
        }));
        return out;
    }
    // Nothing but the image in its directory: no working copy left.
    void expect_alone() {
        // Compares the whole directory, so a test that puts other files beside the image has to
        // remove them first.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(tree.root()))
            left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{GetParam().file});
    }
    void expect_sound(const char* after) {
        // The container is compared with the image as first made, not as it was before the last
        // change, so damage from any edit in the test shows.
        const std::string fault = GetParam().container_fault(made, image);
        EXPECT_EQ(fault, "") << after;
        const auto problems = GetParam().problems(image);
        // The message takes the first problem only on failure, when there is one.
        EXPECT_TRUE(problems.empty()) << after << ": " << problems.front();
    }
    // One complete edit: the root's key comes from the edit's view, as it differs between kinds,
    // and the name and type are what the kind makes of the given name. The result is that of the
    // add or, if it went well, of the commit.
    write_result add(const std::string& name, const bytes& data) {
        return disk::edit_image(image, [&](disk::edit& ed) {
            return ed.add_file(disk::root_key(ed.view()), ed.name_for(name, false), data);
        });
    }

    // Lets a test run code of its own in the middle of an edit, through hooks.before, which is
    // given the path being written.
    testing_support::stand_in_hooks hooks;
    testing_support::temp_tree tree;
    std::string image;
    // The image's bytes before any edit, for tests that expect an untouched file and for
    // expect_sound().
    bytes made;
};

TEST_P(EditKinds, ChangesReadBackFromTheViewAndFromTheFile) {
    // The notes are added as text to every kind, so they must suit DOS 3.3. The 70,000 binary
    // bytes are more than a DOS 3.3 binary file can hold and go only into kinds with directories.
    const bytes notes = text_pattern(3000, 1), inner = pattern(70000, 2);
    std::unique_ptr<disk::edit> ed;
    ASSERT_EQ(disk::begin_edit(image, ed), write_result::ok);
    disk::new_file f("NOTES", 0x04, 0);
    f.created = {1991, 3, 4, 10, 20};
    f.modified = {2001, 12, 31, 23, 59};
    const unsigned root = disk::root_key(ed->view());
    ASSERT_EQ(ed->add_file(root, f, notes), write_result::ok);
    unsigned sub = 0;
    if (GetParam().directories) {
        // Fills sub with the new directory's key, which can be used at once, before any commit, to
        // add a file inside it.
        ASSERT_EQ(ed->make_dir(root, ed->name_for("LETTERS", true), sub), write_result::ok);
        ASSERT_EQ(ed->add_file(sub, {"INNER", 0x06, 0x2000}, inner), write_result::ok);
    }
    // The view shows the changes before they are committed...
    auto check = [&](const disk::volume& v, const char* where) {
        // A failed ASSERT leaves only this lambda, so the test itself goes on with the commit and
        // the second check.
        SCOPED_TRACE(where);
        const auto es = root_entries(v);
        const auto it =
            std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "NOTES"; });
        ASSERT_NE(it, es.end());
        EXPECT_EQ(it->file_type, 0x04);
        // DOS 3.3 catalogs count sectors and not bytes, so for those kinds the length must be
        // found from the contents: 12 sectors are 3,072 bytes, of which 3,000 are text.
        EXPECT_EQ(it->eof, 3000);
        EXPECT_FALSE(it->locked);
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of bytes.
        EXPECT_TRUE(data_of(v, *it) == notes);
        if (GetParam().dates) {
            EXPECT_EQ(it->created.year, 1991);
            EXPECT_EQ(it->modified.year, 2001);
            EXPECT_EQ(it->modified.minute, 59);
        }
        if (!GetParam().directories) return;
        const auto d = std::find_if(es.begin(), es.end(), [](auto& e) { return e.directory; });
        ASSERT_NE(d, es.end());
        std::vector<disk::entry> in;
        bool damaged = false;
        ASSERT_TRUE(disk::list(v, d->key, in, damaged));
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(in[0].aux_type, 0x2000);
        EXPECT_TRUE(data_of(v, in[0]) == inner);
    };
    check(ed->view(), "the edit's view");
    // ...and the file not until then.
    EXPECT_TRUE(file_bytes(image) == made);
    ASSERT_EQ(ed->commit(), write_result::ok);
    // Ends the edit before the file is opened again, so what follows is read without its help.
    ed.reset();
    disk::open_result r;
    const auto v = disk::open_volume(image, r);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->may_write());
    check(*v, "the file");
    expect_sound("after the commit");
    expect_alone();
}

TEST_P(EditKinds, RenameLockAndRemove) {
    ASSERT_EQ(add("FIRST", pattern(600, 3)), write_result::ok);
    ASSERT_EQ(add("SECOND", pattern(40, 4)), write_result::ok);
    // Runs one operation as an edit of its own, so each step is committed before the next one
    // reads the image.
    auto change = [&](auto op) {
        return disk::edit_image(image,
                                [&](disk::edit& ed) { return op(ed, disk::root_key(ed.view())); });
    };
    EXPECT_EQ(change([](disk::edit& ed, unsigned root) {
                  return ed.rename(root, "FIRST", {"THIRD", 0x06, 0x1234});
              }),
              write_result::ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"SECOND", "THIRD"}));
    // THIRD exists since the rename before, so this must be refused and SECOND must keep its name,
    // as the list at the end confirms.
    EXPECT_EQ(change([](disk::edit& ed, unsigned root) {
                  return ed.rename(root, "SECOND", {"THIRD", 0x06, 0});
              }),
              write_result::exists);
    EXPECT_EQ(
        change([](disk::edit& ed, unsigned root) { return ed.set_access(root, "THIRD", true); }),
        write_result::ok);
    const auto es = root_entries();
    const auto third =
        std::find_if(es.begin(), es.end(), [](auto& e) { return e.name == "THIRD"; });
    ASSERT_NE(third, es.end());
    EXPECT_TRUE(third->locked);
    // The new aux type came with the rename; locking the file afterwards must not disturb it.
    EXPECT_EQ(third->aux_type, 0x1234);
    // Taken after the lock was committed, so the two refusals below are compared with the image in
    // that state.
    const bytes locked_image = file_bytes(image);
    // A locked file is not removed; a missing one is not found.
    for (const auto& [name, want] : {std::pair{"THIRD", write_result::read_only},
                                     std::pair{"NOPE", write_result::not_found}}) {
        EXPECT_EQ(change([&](disk::edit& ed, unsigned root) { return ed.remove(root, name); }),
                  want)
            << name;
        EXPECT_TRUE(file_bytes(image) == locked_image) << name;
    }
    // Both steps belong to one edit: the removal must see the unlocking although it is not yet
    // committed.
    EXPECT_EQ(change([](disk::edit& ed, unsigned root) {
                  const write_result r = ed.set_access(root, "THIRD", false);
                  return r == write_result::ok ? ed.remove(root, "THIRD") : r;
              }),
              write_result::ok);
    EXPECT_EQ(names(), std::vector<std::string>{"SECOND"});
    expect_sound("after the renames and removals");
    expect_alone();
}

TEST_P(EditKinds, AFailedOrAbandonedChangeLeavesTheFileAsItWas) {
    ASSERT_EQ(add("KEPT", pattern(1000, 5)), write_result::ok);
    // Taken with KEPT already in the image, so the comparisons below also show that an earlier
    // file is not lost.
    const bytes before = file_bytes(image);
    // A name taken, a disk too small, a change that fails after another
    // went in: nothing of the edit reaches the file.
    EXPECT_EQ(add("KEPT", pattern(10, 7)), write_result::exists);
    // An archive grows with its contents and has no full state to test. On the disks, 200K is more
    // than the whole 140K volume.
    if (GetParam().bounded) {
        EXPECT_EQ(add("HUGE", pattern(200 * 1024, 6)), write_result::full);
        EXPECT_EQ(
            disk::edit_image(
                image,
                [&](disk::edit& ed) {
                    const unsigned root = disk::root_key(ed.view());
                    // This add succeeds inside the edit and the next one fails. The edit as a
                    // whole must then fail, without leaving FITS in the file.
                    const write_result r = ed.add_file(root, {"FITS", 0x06, 0}, pattern(5000, 8));
                    return r == write_result::ok
                               ? ed.add_file(root, {"TOO.MUCH"}, pattern(150 * 1024, 9))
                               : r;
                }),
            write_result::full);
    }
    EXPECT_TRUE(file_bytes(image) == before);
    // The host refuses the bytes (a file size limit, as a full host disk
    // would): the edit fails whole.
    const pid_t p = ::fork();
    // The limit is set in a child because it lasts as long as the process. The child leaves
    // through _exit, which runs no destructors, so it does not delete the directory that the
    // parent still uses.
    if (p == 0) {
        // Half the image's size, so a complete copy cannot be written.
        const rlim_t half = before.size() / 2;
        const rlimit limit{half, half};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(add("LIMITED", pattern(3000, 2)) == write_result::io_error ? 0 : 1);
    }
    int status = 0;
    ::waitpid(p, &status, 0);
    // A child ended by a signal fails this as well: the refused write has to come back as
    // io_error.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(file_bytes(image) == before);
    // An edit dropped before its commit.
    {
        // The edit goes out of scope with a change in it and no commit, which must drop the change
        // and its working copy.
        std::unique_ptr<disk::edit> ed;
        ASSERT_EQ(disk::begin_edit(image, ed), write_result::ok);
        ASSERT_EQ(ed->add_file(disk::root_key(ed->view()), {"DROPPED"}, pattern(100, 1)),
                  write_result::ok);
    }
    EXPECT_TRUE(file_bytes(image) == before);
    expect_alone();
}

TEST_P(EditKinds, WritersOnOneImageTakeTurns) {
    std::vector<pid_t> kids;
    // All three children are started before any is waited for, so their edits can overlap. If two
    // worked from the same starting image, the later commit would lose the other's file.
    for (int i = 0; i < 3; ++i) {
        const pid_t p = ::fork();
        if (p == 0)
            ::_exit(add("WRITER" + std::to_string(i), pattern(2000 + 700 * i, i)) ==
                            write_result::ok
                        ? 0
                        : 1);
        kids.push_back(p);
    }
    for (pid_t p : kids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All three names must be there; success reported by each child does not by itself show that
    // its file survived the others.
    EXPECT_EQ(names(), (std::vector<std::string>{"WRITER0", "WRITER1", "WRITER2"}));
    expect_sound("after three writers");
    expect_alone();
}

// A stand-in emulator saves the image in place while a change is made:
// the change is made again on what it saved; when it saves every time,
// the edit fails and the file is the emulator's.
TEST_P(EditKinds, AnotherProgramsSaveMeanwhileLosesNothing) {
    // Static objects outlive the test, and tests of several kinds may run in one process, so this
    // is filled anew here and saves is set to 0 for each round.
    static bytes saved;
    {
        // Keeps the image's file name at the end, and so its extension, so that the copy is taken
        // for the same kind.
        const std::string other = tree.path(std::string("other-") + GetParam().file);
        std::filesystem::copy_file(image, other);
        ASSERT_EQ(disk::edit_image(other,
                                   [](disk::edit& ed) {
                                       return ed.add_file(disk::root_key(ed.view()), {"EMULATED"},
                                                          pattern(900, 3));
                                   }),
                  write_result::ok);
        saved = file_bytes(other);
        // Removed before the rounds begin, because each one ends by expecting the image alone in
        // the directory.
        std::filesystem::remove(other);
    }
    static int saves;
    // With 1 only the first attempt is disturbed and the redo succeeds. With 1000 each attempt is,
    // so the edit must give up.
    for (const int max_saves : {1, 1000}) {
        SCOPED_TRACE(max_saves);
        saves = 0;
        hooks.before = [max_saves](const std::string& path) {
            // Counts every call but writes only in the first max_saves of them, so saves also
            // tells how many attempts the edit made.
            if (saves++ < max_saves) testing_support::write_file(path, saved);
        };
        const write_result r = add("MINE", pattern(1200, 4));
        // Taken off before the image is put back or checked, so that no later edit sets off
        // another save.
        hooks.before = nullptr;
        if (max_saves == 1) {
            EXPECT_EQ(r, write_result::ok);
            EXPECT_EQ(names(), (std::vector<std::string>{"EMULATED", "MINE"}));
            expect_sound("after the redone change");
            // Puts back the blank image, so the second round does not start with EMULATED and MINE
            // already in it.
            testing_support::write_file(image, made);
        } else {
            EXPECT_EQ(r, write_result::changed);
            EXPECT_EQ(saves, 2); // the change and its one redo
            EXPECT_TRUE(file_bytes(image) == saved);
        }
        expect_alone();
    }
}

TEST_P(EditKinds, ASignalInTheMiddleLeavesNoWorkingCopy) {
    // The signal is raised in a child, so that neither the handler nor the early exit touches the
    // test program.
    const pid_t p = ::fork();
    if (p == 0) {
        struct sigaction sa {};
        // Removes the working copy and leaves at once with status 9. The child's normal way out
        // gives 0, so 9 proves that the handler ran in the middle of the edit.
        sa.sa_handler = [](int) {
            disk::remove_working_copy_now();
            ::_exit(9);
        };
        ::sigaction(SIGTERM, &sa, nullptr);
        // raise() returns only after the handler has run, and this handler does not return, so the
        // edit is cut off at this very point.
        hooks.before = [](const std::string&) { ::raise(SIGTERM); };
        add("CUT", pattern(4000, 5));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(p, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    EXPECT_TRUE(file_bytes(image) == made);
    // The child skipped its destructors, so the working copy can only be gone because the handler
    // removed it.
    expect_alone();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditKinds, ::testing::ValuesIn(Writable_kinds),
                         [](const auto& info) {
                             std::string n;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the spaces and periods of the row's name are dropped.
                             for (char c : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c))) n += c;
                             return n;
                         });

// Kinds never written: the drive is a write-protected disk, and the file
// stays as it was.
TEST(EditKindsNeverWritten, RefuseToBegin) {
    testing_support::temp_tree tree;
    const std::string data = std::string(BIVERT_SOURCE_DIR) + "/tests/data/";
    for (const char* name :
         {"images/prodos-bigfiles.woz.gz", "images/prodos-disk.2mg", "archives/dirtest.sdk",
          "archives/aw.bny", "images/dos32-master.d13.gz"}) {
        SCOPED_TRACE(name);
        const std::string path = tree.path(std::filesystem::path(name).filename());
        // copy_file takes the source's permissions along. They are then set to writable for the
        // owner, so a refusal comes from the kind of image and not from the host's file mode.
        std::filesystem::copy_file(data + name, path);
        ::chmod(path.c_str(), 0644);
        const bytes before = file_bytes(path);
        disk::open_result r;
        const auto v = disk::open_volume(path, r);
        // The image must open and read normally; only writing is refused.
        ASSERT_TRUE(v);
        EXPECT_FALSE(v->may_write());
        std::unique_ptr<disk::edit> ed;
        EXPECT_EQ(disk::begin_edit(path, ed), write_result::read_only);
        // A refused begin must hand back no edit, so a caller has nothing to commit by mistake.
        EXPECT_FALSE(ed);
        EXPECT_TRUE(file_bytes(path) == before);
    }
}

} // namespace
