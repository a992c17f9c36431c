// SPDX-License-Identifier: MIT
#include "bvdisk/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/write_all.h"

namespace bvdisk {

namespace {

// Keeps one status line on stderr up to date while files are processed. update() turns the running
// figures into text, cuts it to the terminal's width and draws it over the previous line; clear()
// wipes it so other output can start on a clean line.
std::string bytes_text(long long b) {
    char buf[32];
    if (b < 1024 * 1024)
        std::snprintf(buf, sizeof buf, "%lld KB", b / 1024);
    else
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(b) / (1024.0 * 1024.0));
    return buf;
}

std::string time_text(double seconds) {
    // Rounded to the nearest second: 59.6 becomes 60 and shows as 1:00.
    const long s = static_cast<long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

int terminal_width() {
    winsize ws{};
    // A width of 10 or less is taken as unusable, so the caller's width - 1 stays positive.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 10) return ws.ws_col;
    return 80;
}

} // namespace

// last_ starts a second back so the first update draws at once.
progress_line::progress_line(bool wanted)
    : on_(wanted && ::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()),
      last_(start_ - std::chrono::seconds(1)) {}

void progress_line::update(const progress_figures& f, bool now) {
    if (!on_) return;
    const auto t = std::chrono::steady_clock::now();
    // At most five draws a second, unless `now` forces one.
    if (!now && t - last_ < std::chrono::milliseconds(200)) return;
    last_ = t;
    const double elapsed = std::chrono::duration<double>(t - start_).count();
    const double rate = elapsed > 0.05 ? static_cast<double>(f.done) / elapsed : 0.0;
    std::string left = "--:--";
    // Needs the final count: 200 files left at 50 a second give 0:04.
    if (f.walk_finished && rate > 0) left = time_text(static_cast<double>(f.found - f.done) / rate);
    char line[256];
    std::snprintf(
        line, sizeof line, "%llu/%llu%s files, %lld containers, %s, %.0f files/s, %s left",
        static_cast<unsigned long long>(f.done), static_cast<unsigned long long>(f.found),
        f.walk_finished ? "" : "+", f.containers, bytes_text(f.bytes).c_str(), rate, left.c_str());
    std::string out = "\r";
    // One column short, because a wrapped line could not be overwritten by "\r".
    out.append(line, std::min<std::size_t>(std::char_traits<char>::length(line),
                                           static_cast<std::size_t>(terminal_width() - 1)));
    out += "\033[K";
    io::write_all(STDERR_FILENO, out.data(), out.size());
    drawn_ = true;
}

void progress_line::clear() {
    if (!drawn_) return;
    io::write_all(STDERR_FILENO, "\r\033[K", 4);
    drawn_ = false;
}

} // namespace bvdisk
