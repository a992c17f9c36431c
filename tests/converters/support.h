// SPDX-License-Identifier: MIT
// Helpers shared by the converter tests: sample files, scratch
// directories, running the programs, and a strict checker of the
// AppleWorks files txt2awp writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace convtest {

namespace fs = std::filesystem;

// The AppleWorks samples (CiderPress II test data, faddenSoft, CC BY 4.0).
std::string ReadSample(const char* name);
fs::path SamplePath(const char* name);

// The WordPerfect samples (Apache Tika test documents, Apache-2.0; the Open
// Preservation Foundation format corpus, CC0).
fs::path DosSamplePath(const char* name);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, std::string_view bytes);

// A fresh directory, removed with everything in it at the end of the test.
class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }
    // Names in the directory, hidden ones included (a left-over work file shows).
    std::vector<std::string> names() const;
    // Every entry below the directory by its relative path: a regular file's
    // bytes, where a link points ("-> x"), or "(other)" for the rest.
    std::map<std::string, std::string> contents() const;

  private:
    fs::path path_;
};

struct run_result {
    int status = -1; // exit status, or -1 when killed by a signal
    std::string err; // what it wrote on standard error
    std::string out; // and on standard output
};
run_result RunProgram(const char* program, const std::vector<std::string>& args);

// What libwpd's reader makes of a WordPerfect file: wpd2text's text, or
// wpd2html's page (the tests' independent reader).
std::string WpdText(const fs::path& wp);
std::string WpdHtml(const fs::path& wp);

// The words of a text in order: blanks of every kind separate them, soft
// hyphens are left out and each character outside ASCII counts as '?'.
std::vector<std::string> Words(const std::string& text);

// While it lives, the print date and time codes of AppleWorks files are
// filled in as at 4 July 1989, 2:05 PM (SOURCE_DATE_EPOCH, in UTC), by the
// library and by the programs started meanwhile.
class fixed_print_time {
  public:
    fixed_print_time();
    ~fixed_print_time();
    fixed_print_time(const fixed_print_time&) = delete;
    fixed_print_time& operator=(const fixed_print_time&) = delete;
    static constexpr const char* date = "July 4, 1989";
    static constexpr const char* time = "2:05 PM";
};

// --help, --version and wrong arguments, as every converter takes them.
void CheckCommandLineConventions(const char* program);

// The lines of a CR LF text; fails the test on a bare CR or LF.
std::vector<std::string> DosLines(const std::string& text);

// Walks a file as txt2awp must write it, checking every byte on the way;
// returns the paragraphs joined from their records. On a fault, `fault`
// says what and where. Formatted files (wp2awp) may also hold the style
// codes, page number code and commands of AppleWorks before 3.0, and lines that do not begin
// at the left margin; never a 3.0 feature, since the version byte is 0.
enum class awp_rules { plain, formatted };
struct awp_walk {
    std::vector<std::string> paragraphs;     // codes left out, sticky spaces as blanks
    std::vector<std::string> raw_paragraphs; // the bytes as stored
    std::vector<std::size_t> record_lengths; // text records; 0 for an empty line
    std::vector<std::pair<std::size_t, unsigned>> commands; // before paragraph n, code
    std::vector<unsigned> columns;                          // of each text record
    std::string fault;
};
awp_walk WalkWrittenAwp(const std::string& bytes, awp_rules rules = awp_rules::plain);

// Builds small word processor files for the reader's tests.
class awp_builder {
  public:
    explicit awp_builder(unsigned min_version = 0, unsigned min_margin = 10);
    awp_builder& text(std::string_view bytes, bool ends_paragraph = true, unsigned column = 0);
    awp_builder& empty_line(unsigned column = 0);
    awp_builder& command(unsigned char code, unsigned char argument = 0);
    std::string end() const; // with $FF $FF
    std::string bytes;
};

} // namespace convtest
