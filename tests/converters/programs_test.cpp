// SPDX-License-Identifier: MIT
// The real awp2txt and txt2awp, run the way the shell runs them: two full
// paths, exit status 0 only when the target is complete, and on any
// failure a message, no target and no left-over work file.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conversions/convert_awp.h"
#include "support.h"

using namespace convtest;

namespace {

const char* const Awp2txt = AWP2TXT_PATH;
const char* const Txt2awp = TXT2AWP_PATH;

std::string LibraryText(const std::string& awp) {
    conv::memory_source in(awp);
    conv::string_sink out;
    EXPECT_TRUE(conv::awp_to_text(in, out).ok());
    return out.bytes;
}

TEST(ConverterPrograms, ConvertBothSamplesAndBack) {
    scratch_dir dir;
    for (const char* name : {"aw30test.awp", "aw51test.awp"}) {
        SCOPED_TRACE(name);
        std::string text_path = (dir / "out.txt").string();
        // The second sample replaces what the first wrote.
        run_result r = RunProgram(Awp2txt, {"-f", SamplePath(name).string(), text_path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string text = ReadFile(text_path);
        EXPECT_EQ(text, LibraryText(ReadSample(name)));

        // And the text back into AppleWorks, and out again: the same text.
        std::string awp_path = (dir / "back.awp").string();
        r = RunProgram(Txt2awp, {"--force", text_path, awp_path});
        EXPECT_EQ(r.status, 0);
        std::string awp = ReadFile(awp_path);
        EXPECT_EQ(WalkWrittenAwp(awp).fault, "");
        EXPECT_EQ(LibraryText(awp), text);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"back.awp", "out.txt"}));
    }
}

TEST(ConverterPrograms, ReportReplacedCharactersAndReplaceAnOldTarget) {
    scratch_dir dir;
    WriteFile(dir / "in.txt", "na\xC3\xAFve \x01\r\n");
    WriteFile(dir / "out.awp", "old contents");
    ::chmod((dir / "out.awp").c_str(), 0640);
    run_result r =
        RunProgram(Txt2awp, {"-f", (dir / "in.txt").string(), (dir / "out.awp").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "txt2awp: 2 characters outside ASCII replaced by '?'\n");
    EXPECT_EQ(WalkWrittenAwp(ReadFile(dir / "out.awp")).paragraphs,
              std::vector<std::string>{"na?ve ?"});
    struct stat st {};
    ::stat((dir / "out.awp").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "keeps the permissions of the file it replaces";
}

TEST(ConverterPrograms, CommandLineConventions) {
    for (const char* program : {Awp2txt, Txt2awp})
        CheckCommandLineConventions(program);
}

struct refusal {
    const char* what;
    const char* program;
    // Makes the case in `dir`; returns {source, target}.
    std::function<std::pair<std::string, std::string>(const scratch_dir& dir)> make;
    const char* says; // part of the message
};

std::pair<std::string, std::string> InDir(const scratch_dir& dir, const char* source,
                                          const char* target) {
    return {(dir / source).string(), (dir / target).string()};
}

TEST(ConverterPrograms, RefuseAndLeaveNoTarget) {
    const std::string aw51 = ReadSample("aw51test.awp");
    const refusal cases[] = {
        {"a truncated sample", Awp2txt,
         [&](const scratch_dir& d) {
             WriteFile(d / "cut.awp", aw51.substr(0, 700));
             return InDir(d, "cut.awp", "out.txt");
         },
         "damaged"},
        {"a flipped record kind", Awp2txt,
         [&](const scratch_dir& d) {
             std::string bad = aw51;
             bad[301] = '\x42';
             WriteFile(d / "bad.awp", bad);
             return InDir(d, "bad.awp", "out.txt");
         },
         "invalid line record"},
        {"a plain text file", Awp2txt,
         [&](const scratch_dir& d) {
             WriteFile(d / "plain.awp", std::string(400, 'x'));
             return InDir(d, "plain.awp", "out.txt");
         },
         "not an AppleWorks word processor file"},
        {"an empty file", Awp2txt,
         [&](const scratch_dir& d) {
             WriteFile(d / "empty.awp", "");
             return InDir(d, "empty.awp", "out.txt");
         },
         "not an AppleWorks word processor file"},
        {"a missing source", Txt2awp,
         [&](const scratch_dir& d) { return InDir(d, "nothere.txt", "out.awp"); }, "No such file"},
        {"a directory as source", Txt2awp,
         [&](const scratch_dir& d) {
             std::filesystem::create_directory(d / "sub.txt");
             return InDir(d, "sub.txt", "out.awp");
         },
         "is a directory"},
        {"a target in a missing directory", Txt2awp,
         [&](const scratch_dir& d) {
             WriteFile(d / "in.txt", "hello\n");
             return std::pair{(d / "in.txt").string(), (d / "nodir" / "out.awp").string()};
         },
         "cannot be written"},
        {"the same path twice", Txt2awp,
         [&](const scratch_dir& d) {
             WriteFile(d / "in.txt", "hello\n");
             return InDir(d, "in.txt", "in.txt");
         },
         "is the source file itself"},
        {"a target that is a hard link to the source", Awp2txt,
         [&](const scratch_dir& d) {
             WriteFile(d / "in.awp", aw51);
             std::filesystem::create_hard_link(d / "in.awp", d / "link.txt");
             return InDir(d, "in.awp", "link.txt");
         },
         "is the source file itself"},
        {"a target that is a symbolic link to the source", Txt2awp,
         [&](const scratch_dir& d) {
             WriteFile(d / "in.txt", "hello\n");
             std::filesystem::create_symlink("in.txt", d / "link.awp");
             return InDir(d, "in.txt", "link.awp");
         },
         "is the source file itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        auto [source, target] = c.make(dir);
        // A target that is there already must come through untouched.
        bool existed = std::filesystem::exists(std::filesystem::symlink_status(target));
        std::string old_target = existed ? ReadFile(target) : "";
        std::string old_source = ReadFile(source);
        if (!existed && std::filesystem::exists(std::filesystem::path(target).parent_path())) {
            WriteFile(target, "precious old target\r\n");
            old_target = "precious old target\r\n";
        }
        std::vector<std::string> before = dir.names();

        // Allowed to replace it: the refusal is for the case's own cause.
        run_result r = RunProgram(c.program, {"-f", source, target});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.names(), before) << "no work file left behind, nothing new";
        if (std::filesystem::exists(target)) {
            EXPECT_EQ(ReadFile(target), old_target);
            EXPECT_EQ(ReadFile(source), old_source);
        }
        // And without an old target, none appears.
        if (old_target == "precious old target\r\n") {
            std::filesystem::remove(target);
            run_result again = RunProgram(c.program, {source, target});
            EXPECT_NE(again.status, 0);
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
}

TEST(ConverterPrograms, RefuseATargetInAReadOnlyDirectory) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, for whom a read-only directory is still writable";
    scratch_dir dir;
    WriteFile(dir / "in.txt", "hello\n");
    std::filesystem::create_directory(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    run_result r =
        RunProgram(Txt2awp, {(dir / "in.txt").string(), (dir / "ro" / "out.awp").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    ::chmod((dir / "ro").c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "ro"));
}

} // namespace
