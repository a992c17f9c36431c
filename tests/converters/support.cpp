// SPDX-License-Identifier: MIT
#include "support.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the converter tests their means of running a program, comparing what it wrote and building
// or checking AppleWorks files byte by byte. RunProgram starts a child with its output sent to
// files in a scratch_dir and reads them back through ReadFile once the child has ended; the
// wpd2text and wpd2html readers and the command line checks are built on it. Problems are reported
// as gtest failures, mostly non-fatal, so callers still get a value back. WalkWrittenAwp instead
// returns its finding in `fault`, and awp_builder writes the same record layout that it reads.
extern char** environ;

namespace convtest {

fs::path SamplePath(const char* name) {
    return fs::path(AWP_SAMPLES_DIR) / name;
}

fs::path DosSamplePath(const char* name) {
    return fs::path(DOS_SAMPLES_DIR) / name;
}

std::string WpdText(const fs::path& wp) {
    run_result r = RunProgram("/usr/bin/wpd2text", {wp.string()});
    EXPECT_EQ(r.status, 0) << "wpd2text (libwpd-tools) could not read " << wp << ": " << r.err;
    return r.out;
}

std::string WpdHtml(const fs::path& wp) {
    run_result r = RunProgram("/usr/bin/wpd2html", {wp.string()});
    EXPECT_EQ(r.status, 0) << "wpd2html (libwpd-tools) could not read " << wp << ": " << r.err;
    return r.out;
}

// Works on UTF-8 bytes: "a", C2 A0, "b" gives two words, "co", C2 AD, "op" gives "coop", and C3 A9
// alone gives "?".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Blanks in a row, or at either end of the text, add no empty word.
    auto end_word = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\xA0' || text[i + 1] == '\xAD')) {
            // The increment consumes the second byte for both characters; a soft hyphen then
            // leaves the word open, so its halves join.
            if (text[++i] == '\xA0') end_word(); // no-break space; a soft hyphen is nothing
        } else if (c >= 0x80) {
            word += '?';
            // Skips the continuation bytes, so that a character of two, three or four bytes counts
            // as a single '?'.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
        } else if (c <= ' ') {
            end_word();
        } else {
            word += static_cast<char>(c);
        }
    }
    end_word();
    return words;
}

void CheckCommandLineConventions(const char* program) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
    std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
    SCOPED_TRACE(name);
    run_result help = RunProgram(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + name + " [-f] SOURCE TARGET\n", 0), 0u);
    run_result version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("1.0"), std::string::npos);
    // No operand, one, three, and an unknown option before a right pair: each must exit with 2 and
    // print a single line that begins with the program's name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"one"}, {"a", "b", "c"}, {"--bogus", "a", "b"}}) {
        run_result r = RunProgram(program, args);
        EXPECT_EQ(r.status, 2) << name << " with " << args.size() << " arguments";
        EXPECT_EQ(r.err.rfind(name + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A missing file, a directory and an empty file all give "", so a caller that must tell them apart
// has to check for itself, as ReadSample does.
std::string ReadFile(const fs::path& path) {
    if (!fs::is_regular_file(path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadSample(const char* name) {
    std::string bytes = ReadFile(SamplePath(name));
    EXPECT_FALSE(bytes.empty()) << "sample missing: " << SamplePath(name);
    return bytes;
}

// The assertion ends only this function; the calling test runs on unless it checks for a fatal
// failure.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Programs started by RunProgram inherit both variables through environ; tzset makes this process
// take up the new zone too.
fixed_print_time::fixed_print_time() {
    setenv("SOURCE_DATE_EPOCH", "615564300", 1);
    setenv("TZ", "UTC", 1);
    tzset();
}

fixed_print_time::~fixed_print_time() {
    unsetenv("SOURCE_DATE_EPOCH");
    unsetenv("TZ");
    tzset();
}

scratch_dir::scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "convtest.XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // A test may have made a directory read-only; give it back first.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> scratch_dir::names() const {
    std::vector<std::string> list;
    for (auto& e : fs::directory_iterator(path_))
        list.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(list.begin(), list.end());
    return list;
}

std::map<std::string, std::string> scratch_dir::contents() const {
    std::map<std::string, std::string> all;
    for (auto& e : fs::recursive_directory_iterator(path_)) {
        const std::string name = e.path().lexically_relative(path_).string();
        // Looks at the entry itself and not at what it points to, so a link to a regular file is
        // shown as a link and a dangling one is still listed.
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st))
            all[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            all[name] = ReadFile(e.path());
        else
            all[name] = "(other)";
    }
    return all;
}

// `program` is used as a path, with no search of PATH. Output goes to files and not pipes, so a
// child that writes much on both streams can't block while the parent waits. If the start fails,
// the status stays -1 and both texts are empty.
run_result RunProgram(const char* program, const std::vector<std::string>& args) {
    scratch_dir logs;
    std::string err_path = (logs / "err").string(), out_path = (logs / "out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads standard input meets end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT, 0600);
    // The array borrows the strings of `args`, which outlive the call, and must end in a null
    // pointer.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    run_result r;
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return r;
    }
    int status = 0;
    // A signal may interrupt the wait; it is repeated so that the output is read only after the
    // child has ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.err = ReadFile(err_path);
    r.out = ReadFile(out_path);
    return r;
}

// "a\r\nb\r\n" gives "a" and "b", and empty text gives no lines. A bare CR or LF is reported and
// dropped, and the line goes on after it; an unended last line is reported and left out.
std::vector<std::string> DosLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            ++i;
        } else if (c == '\r' || c == '\n') {
            ADD_FAILURE() << "bare " << (c == '\r' ? "CR" : "LF") << " at offset " << i;
        } else {
            line += c;
        }
    }
    EXPECT_TRUE(line.empty()) << "last line has no CR LF: " << line;
    return lines;
}

awp_walk WalkWrittenAwp(const std::string& bytes, awp_rules rules) {
    const bool formatted = rules == awp_rules::formatted;
    awp_walk w;
    // Stops the walk at the first fault; what was gathered before it stays in the result.
    auto fail = [&](std::size_t at, const std::string& what) {
        w.fault = what + " at offset " + std::to_string(at);
        return w;
    };
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 302) return fail(0, "shorter than header and end mark");
    for (std::size_t i = 0; i < 300; ++i) {
        // $4F at 4, '=' from 5 to 84, 10 at 91 and zero elsewhere, which is the header awp_builder
        // makes by default.
        unsigned want = i == 4 ? 0x4F : i >= 5 && i <= 84 ? '=' : i == 91 ? 10 : 0;
        if (byte(i) != want) return fail(i, "header byte " + std::to_string(byte(i)));
    }
    std::size_t at = 300;
    std::string paragraph, raw;
    bool open = false;
    for (;;) {
        if (at + 2 > bytes.size()) return fail(at, "no end mark");
        unsigned a = byte(at), b = byte(at + 1);
        if (a == 0xFF && b == 0xFF) {
            if (open) return fail(at, "paragraph not ended");
            if (at + 2 != bytes.size()) return fail(at + 2, "bytes after the end mark");
            return w;
        }
        if (b == 0xD0) {
            if (a != 0 || open) return fail(at, "carriage return record");
            // An empty line counts as a paragraph and a record length but adds no column, so
            // `columns` runs parallel to the text records alone.
            w.paragraphs.push_back("");
            w.raw_paragraphs.push_back("");
            w.record_lengths.push_back(0);
            at += 2;
            continue;
        }
        // Commands of AppleWorks before 3.0; $D4-$D7 are 3.0's, $F4-$F7
        // belong to paginated files only.
        if (formatted && b >= 0xD8 && b <= 0xF3) {
            if (open) return fail(at, "command inside a paragraph");
            // The index is the number of paragraphs finished so far: 0 for a command ahead of the
            // first one.
            w.commands.emplace_back(w.paragraphs.size(), b);
            at += 2;
            continue;
        }
        if (b != 0) return fail(at, "record kind " + std::to_string(b));
        if (at + 4 > bytes.size()) return fail(at, "cut record");
        // "Hello" ending a paragraph is 07 00 00 85 and five letters: the low seven bits of 85
        // give length 5, the first byte is 5 + 2, and the next record starts 7 + 2 = 9 bytes on.
        unsigned column = byte(at + 2), count = byte(at + 3), length = count & 0x7F;
        if (formatted ? column > 79 : column != 0) return fail(at + 2, "column");
        if (a != length + 2) return fail(at, "length byte");
        if (length == 0 || length > 60) return fail(at, "line of " + std::to_string(length));
        // Must come before the loop below, which reads the text bytes without a check of its own.
        if (at + a + 2 > bytes.size()) return fail(at, "record runs past the end");
        for (std::size_t i = at + 4; i < at + 2 + a; ++i) {
            unsigned char c = byte(i);
            // Bold, super- and subscript, underline, the page number and
            // sticky space are the codes before 3.0 a converter has reason
            // to write.
            bool code = formatted && ((c >= 0x01 && c <= 0x09) || c == 0x0B);
            if (!code && (c < 0x20 || c > 0x7E)) return fail(i, "text byte " + std::to_string(c));
            raw += bytes[i];
            if (!code)
                paragraph += bytes[i];
            else if (c == 0x0B)
                paragraph += ' ';
        }
        w.record_lengths.push_back(length);
        w.columns.push_back(column);
        at += 2 + a;
        // The high bit marks a paragraph's last record. While it is clear only another text record
        // may follow, and its text is joined on with nothing between.
        open = !(count & 0x80);
        if (!open) {
            w.paragraphs.push_back(paragraph);
            w.raw_paragraphs.push_back(raw);
            paragraph.clear();
            raw.clear();
        }
    }
}

awp_builder::awp_builder(unsigned min_version, unsigned min_margin) : bytes(300, '\0') {
    bytes[4] = 0x4F;
    for (int i = 5; i <= 84; ++i)
        bytes[i] = '=';
    bytes[91] = static_cast<char>(min_margin);
    bytes[183] = static_cast<char>(min_version);
    // The length is given because the literal begins with a zero byte, which would otherwise end
    // it at once.
    if (min_version != 0) bytes += std::string("\x00\x1E", 2);
}

// Lengths are not checked, so a test can build lines over the walker's limit of 60; past 127 the
// length no longer fits beside the end-of-paragraph bit.
awp_builder& awp_builder::text(std::string_view text, bool ends_paragraph, unsigned column) {
    bytes += static_cast<char>(text.size() + 2);
    bytes += '\0';
    bytes += static_cast<char>(column);
    bytes += static_cast<char>(text.size() | (ends_paragraph ? 0x80 : 0));
    bytes += text;
    return *this;
}

awp_builder& awp_builder::empty_line(unsigned column) {
    bytes += static_cast<char>(column);
    bytes += '\xD0';
    return *this;
}

// The argument is stored ahead of the code, the reverse of the parameters, since a record's second
// byte tells its kind.
awp_builder& awp_builder::command(unsigned char code, unsigned char argument) {
    bytes += static_cast<char>(argument);
    bytes += static_cast<char>(code);
    return *this;
}

// Returns a copy with the mark and leaves `bytes` open, so more records can be added afterwards.
std::string awp_builder::end() const {
    return bytes + "\xFF\xFF";
}

} // namespace convtest
