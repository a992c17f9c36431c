// SPDX-License-Identifier: MIT
// The palette is the shell's look: every name must keep the attribute the
// screens were drawn with, since the screen tests compare by these names.
#include <gtest/gtest.h>

#include "screen/palette.h"

TEST(Palette, KeepsTheShellsAttributes) {
    const struct {
        int value, want;
        const char* name;
    } cases[] = {
        {palette::Panel, 0x1B, "Panel"},
        {palette::Marked, 0x1E, "Marked"},
        {palette::Header, 0x1E, "Header"},
        {palette::Panel_bar, 0x30, "Panel_bar"},
        {palette::Bar_marked, 0x3E, "Bar_marked"},
        {palette::Menu_bar, 0x30, "Menu_bar"},
        {palette::Menu_bar_highlight, 0x0F, "Menu_bar_highlight"},
        {palette::Key_number, 0x07, "Key_number"},
        {palette::Key_label, 0x30, "Key_label"},
        {palette::Pulldown_sheet, 0x30, "Pulldown_sheet"},
        {palette::Pulldown, 0x3F, "Pulldown"},
        {palette::Pulldown_hot, 0x3E, "Pulldown_hot"},
        {palette::Pulldown_highlight, 0x0F, "Pulldown_highlight"},
        {palette::Dialog, 0x70, "Dialog"},
        {palette::Button_highlight, 0x30, "Button_highlight"},
        {palette::Input_field, 0x30, "Input_field"},
        {palette::Notice, 0x4F, "Notice"},
        {palette::Notice_ok_highlight, 0x70, "Notice_ok_highlight"},
        {palette::Cyan_window, 0x30, "Cyan_window"},
        {palette::Help_highlight, 0x3E, "Help_highlight"},
        {palette::Format_highlight, 0x3F, "Format_highlight"},
        {palette::Format_arrow, 0x3E, "Format_arrow"},
        {palette::Running_line, 0x03, "Running_line"},
        {palette::Running_line_bright, 0x0F, "Running_line_bright"},
        {palette::Continue_prompt, 0x1E, "Continue_prompt"},
        {palette::Shadow, 0x07, "Shadow"},
        {palette::Blink, 0x80, "Blink"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.want) << c.name;
}
