// SPDX-License-Identifier: MIT
// Emulated video memory: eight colour text pages at B800:0000 and the
// monochrome page at B000:0000, addressed as real-mode segment:offset.
#include <array>

#include "platform/console/console_internal.h"

namespace pc {
namespace {

constexpr unsigned long Colour_base = Colour_segment * 16ul;
constexpr unsigned long Colour_size = core::Colour_pages * Page_bytes;
constexpr unsigned long Mono_base = Mono_segment * 16ul;
constexpr unsigned long Mono_size = Page_bytes;

// Blank cells in light grey on black, as the machine starts.
template <std::size_t N> constexpr std::array<unsigned char, N> blank_memory() {
    std::array<unsigned char, N> m{};
    for (std::size_t i = 0; i < N; i += 2) {
        m[i] = ' ';
        m[i + 1] = 7;
    }
    return m;
}

std::array<unsigned char, Colour_size> colour_memory = blank_memory<Colour_size>();
std::array<unsigned char, Mono_size> mono_memory = blank_memory<Mono_size>();

} // namespace

unsigned char* video_memory(unsigned segment, unsigned offset) {
    unsigned long linear = segment * 16ul + offset;
    if (linear >= Colour_base && linear < Colour_base + Colour_size)
        return colour_memory.data() + (linear - Colour_base);
    if (linear >= Mono_base && linear < Mono_base + Mono_size)
        return mono_memory.data() + (linear - Mono_base);
    return nullptr;
}

namespace core {

unsigned char* active_page() {
    if (con.mode == MONO) return mono_memory.data();
    return colour_memory.data() + con.page * Page_bytes;
}

void clear_video_memory(int mode) {
    unsigned char* m = mode == MONO ? mono_memory.data() : colour_memory.data();
    std::size_t size = mode == MONO ? mono_memory.size() : colour_memory.size();
    for (std::size_t i = 0; i < size; i += 2) {
        m[i] = ' ';
        m[i + 1] = 7;
    }
}

} // namespace core
} // namespace pc
