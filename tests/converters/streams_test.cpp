// SPDX-License-Identifier: MIT
// "-" as a converter's source and target: standard input and output, through
// pipes, give the bytes the same conversion gives between files, for the
// converters that read their source once and for those that read it twice;
// a write error on standard output fails with a message, as does --help or
// --version printed into a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "support.h"
#include "support/piped_source.h"

using namespace convtest;

namespace {

std::string Program(const char* name) {
    return std::string(CONVERTERS_DIR) + "/" + name;
}

// Runs a line of sh; its words are paths made here, so no quoting is needed
// beyond the single quotes around each.
run_result Shell(const std::string& line) {
    return RunProgram("/bin/sh", {"-c", line});
}

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

struct stream_case {
    const char* program;
    fs::path source;
};

TEST(ConverterStreams, DashIsStandardInputAndOutput) {
    // awp2txt and txt2awp read once; dtf2adb, dbf2adb and adb2dbf twice.
    scratch_dir dir;
    WriteFile(dir / "people.dtf", "\"Name\",\"Town\"\r\n\"Ann\",\"Bern\"\r\n\"Bob\",\"Chur\"\r\n");
    WriteFile(dir / "memo.txt", "Dear reader,\r\nthis is a memo.\r\n");
    const stream_case cases[] = {
        {"awp2txt", SamplePath("aw51test.awp")}, {"txt2awp", dir / "memo.txt"},
        {"dtf2adb", dir / "people.dtf"},         {"dbf2adb", DosSamplePath("people.dbf")},
        {"adb2dbf", SamplePath("presidnt.adb")},
    };
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = Q(Program(c.program)), source = Q(c.source.string());
        const fs::path file = dir / "by-name", piped = dir / "piped",
                       redirected = dir / "redirected";
        // Each case replaces the last one's file.
        run_result r =
            RunProgram(Program(c.program).c_str(), {"-f", c.source.string(), file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string want = ReadFile(file);
        ASSERT_FALSE(want.empty());

        r = Shell("cat " + source + " | " + program + " - - | cat > " + Q(piped.string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(piped), want) << "a pipe in, a pipe out";
        r = Shell(program + " - - < " + source + " > " + Q(redirected.string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(redirected), want) << "files given as standard input and output";
        r = Shell("cat " + source + " | " + program + " -f - " + Q(file.string()));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(file), want) << "a pipe in, a file out";
    }
    EXPECT_FALSE(fs::exists(dir / "-")) << "no file named -";
}

TEST(ConverterStreams, FailuresOnStandardStreamsAreReported) {
    const std::string awp2txt = Q(Program("awp2txt"));
    const std::string sample = Q(SamplePath("aw51test.awp").string());
    struct failure {
        const char* what;
        std::string line;
        const char* says;
    };
    const failure cases[] = {
        {"a full disk on standard output", awp2txt + " " + sample + " - > /dev/full",
         "awp2txt: standard output: write error: No space left on device\n"},
        {"--help into a full disk", awp2txt + " --help > /dev/full",
         "awp2txt: write error on standard output: No space left on device\n"},
        {"--version into a full disk", awp2txt + " --version > /dev/full",
         "awp2txt: write error on standard output: No space left on device\n"},
        {"a damaged file on standard input", "head -c 700 " + sample + " | " + awp2txt + " - -",
         "awp2txt: standard input: "},
    };
    for (const failure& c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = Shell(c.line);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(ConverterStreams, VersionNamesTheLicence) {
    run_result r = RunProgram(Program("awp2txt").c_str(), {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("awp2txt (Bivert) 1.0\nCopyright (C) ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Licence MIT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NO WARRANTY"), std::string::npos) << r.out;
}

// A pipe fed from a thread with `bytes`.
struct feeding_pipe {
    int fds[2] = {-1, -1};
    std::thread feed;
    explicit feeding_pipe(std::string bytes) {
        EXPECT_EQ(::pipe(fds), 0);
        feed = std::thread([this, bytes = std::move(bytes)] {
            std::size_t at = 0;
            while (at < bytes.size()) {
                ssize_t n = ::write(fds[1], bytes.data() + at, bytes.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
        });
    }
    ~feeding_pipe() {
        ::close(fds[0]); // a reader that stopped early lets the writer end
        feed.join();
    }
};

std::string ReadSome(conv::byte_source& in, std::size_t most) {
    std::string got;
    unsigned char buf[4096];
    while (got.size() < most) {
        long n = in.read(buf, std::min(sizeof buf, most - got.size()));
        if (n <= 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    }
    return got;
}

TEST(PipedSource, RewindsWithinItsLimitAndNotBeyond) {
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    {
        // Part read, back to the start, then all of it: the kept part and
        // the rest of the pipe follow each other; and again.
        feeding_pipe p(bytes);
        conv::piped_source in(p.fds[0], bytes.size());
        EXPECT_EQ(ReadSome(in, 30000), bytes.substr(0, 30000));
        ASSERT_TRUE(in.rewind());
        EXPECT_EQ(ReadSome(in, bytes.size() + 1), bytes);
        ASSERT_TRUE(in.rewind());
        EXPECT_EQ(ReadSome(in, bytes.size() + 1), bytes);
    }
    {
        // One byte over the limit: read through once, but no going back.
        feeding_pipe p(bytes);
        conv::piped_source in(p.fds[0], bytes.size() - 1);
        EXPECT_EQ(ReadSome(in, bytes.size() + 1), bytes);
        EXPECT_TRUE(in.gave_up());
        EXPECT_FALSE(in.rewind());
    }
}

} // namespace

// Delimited fields are scanned eight bytes at a time up to their stops:
// every byte value at every place of a word, after bytes that borrow.
TEST(StopBytes, RunsEndAtTheFirstStop) {
    const conv::stop_bytes stops('"', '\r', '\n', ',');
    for (unsigned value = 0; value < 256; ++value)
        for (std::size_t at = 0; at < 20; ++at)
            for (unsigned char before : {'a', '\x00', '\x01', '\xFF', '\x80'}) {
                std::string bytes(27, 'a');
                bytes[at] = static_cast<char>(value);
                if (at > 0) bytes[at - 1] = static_cast<char>(before);
                bytes[25] = '\n'; // in the bytes past the last whole word
                std::size_t expected = bytes.find_first_of(std::string_view("\"\r\n,"));
                ASSERT_EQ(stops.run_before(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size()),
                          expected)
                    << value << " at " << at;
            }
    const auto* none = reinterpret_cast<const unsigned char*>("abcdefghijk");
    EXPECT_EQ(stops.run_before(none, 11), 11u);
}

// A value is copied in the loads that check it, the last ones overlapping
// those before: at every size where the loads change and every place of a
// byte outside printable ASCII, it is copied whole or not at all.
TEST(CopyPrintable, CopiesAPlainValueWholeAndAnyOtherNotAtAll) {
    for (std::size_t size : {1, 4, 7, 8, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100, 127})
        for (std::size_t at = 0; at <= size; ++at) // at == size: every byte plain
            for (unsigned char outside : {'\x1F', '\x7F', '\x80', '\xFF'}) {
                std::string value(size, 'a');
                for (std::size_t i = 0; i < size; ++i)
                    value[i] = static_cast<char>('!' + i % 90);
                if (at < size) value[at] = static_cast<char>(outside);
                std::string target(size + 2, '.');
                bool copied = conv::copy_printable(
                    reinterpret_cast<unsigned char*>(target.data()) + 1,
                    reinterpret_cast<const unsigned char*>(value.data()), size);
                SCOPED_TRACE(::testing::Message() << "size " << size << ", at " << at);
                ASSERT_EQ(copied, at == size);
                EXPECT_EQ(target, copied ? "." + value + "." : std::string(size + 2, '.'));
            }
}
