// SPDX-License-Identifier: MIT
// The command line of every subcommand: options (with or without a value)
// and operands, read the same way everywhere, and the exit statuses.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bvdisk {

constexpr int Exit_ok = 0;
constexpr int Exit_failed = 1;
constexpr int Exit_usage = 2;

// What a subcommand accepts: its options, each with its short and long
// spelling, and whether it takes a value.
struct option_spec {
    char short_name;       // 0: none
    const char* long_name; // without the dashes
    bool takes_value;
};

struct arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options; // by long name; "" for a flag
    bool has(const char* name) const { return options.count(name) != 0; }
    std::string value(const char* name, const std::string& otherwise = {}) const;
};

// Reads argv[first..argc) against `specs`; false, with a message on
// standard error, for an unknown option or a value missing.
bool parse(int argc, char** argv, int first, const std::vector<option_spec>& specs, arguments& out);

// "bvdisk: " and the message on standard error (made fit for a terminal
// as below); gives `status`.
int complain(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// `text` as it may go to a terminal: a name from a disk someone else made
// can hold escape sequences, so every control character (C0, DEL, C1) and
// every byte that is not part of a valid UTF-8 sequence becomes '?'.
std::string for_terminal(std::string_view text);

// Whatever went to standard output must have got there (a full disk or a
// closed pipe is an error); the status to exit with.
int finish_output(int status);

} // namespace bvdisk
