// SPDX-License-Identifier: MIT
// The wildcard matcher of group selection. A mask part is matched against
// a name part or an extension: "*" stands for any number of characters, a
// run of n "?" for none up to n. After each wildcard run the first place
// where the following literal text fits is taken, and never a later one.
#include "panels/panels.h"

namespace {

bool Wild(char c) {
    return c == '?' || c == '*';
}

constexpr int Star_budget = 1000; // characters a "*" may take

} // namespace

void NormalizeMask(char* mask) {
    char* out = mask;
    const char* in = mask;
    while (*in && *in != ' ') {
        if (!Wild(*in)) {
            *out++ = *in++;
            continue;
        }
        const char* run = in;
        bool star = false;
        while (Wild(*in))
            star |= *in++ == '*';
        if (star) {
            *out++ = '*';
        } else {
            while (run < in)
                *out++ = *run++;
        }
    }
    *out = '\0';
}

int Matches(const char** sample, const char** pattern) {
    while (**sample == **pattern && **pattern && !Wild(**pattern)) {
        ++*sample;
        ++*pattern;
    }
    if (Wild(**pattern)) return 1;
    return **sample == '\0' && **pattern == '\0' ? 1 : 0;
}

int FitMask(char* pattern, const char* sample) {
    NormalizeMask(pattern);
    const char* p = pattern;
    const char* s = sample;

    if (!Wild(*p)) {
        if (!Matches(&s, &p)) return 0;
        if (*p == '\0') return *s == '\0' ? 1 : 0;
    }
    for (;;) {
        int budget = 0;
        if (*p == '*') {
            budget = Star_budget;
            ++p;
        } else {
            while (*p == '?') {
                ++budget;
                ++p;
            }
        }
        const char* start = s;
        const char* const segment = p;
        int fits = Matches(&s, &p);
        while (!fits && *s != '\0' && budget >= 0) {
            ++start;
            s = start;
            p = segment;
            --budget;
            fits = Matches(&s, &p);
        }
        if (budget < 0) return 0;
        if (*s == '\0' && *p != '\0') return 0;
        if (*p == '\0') return 1;
    }
}
