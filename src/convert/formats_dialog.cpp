// SPDX-License-Identifier: MIT
// The conversion-format dialog: for one side, the target chosen for each
// source format. Sources stand on the left, the other side's formats on
// the right, and an arrow joins the current source to its target.
#include "convert/convert.h"

namespace {

// The frame window of the dialog: screen columns 6-74, rows 7-13. Screen
// row 8 + i is window row i + 2; screen column c is window column c - 5.
constexpr int Win_left = 6, Win_top = 7;
constexpr int Source_col = 8, Target_col = 46, Arrow_left = 34, Arrow_bend = 39, Arrow_right = 44;
constexpr int Desc_width = 25;
constexpr int Attr_normal = palette::Cyan_window, Attr_hilight = palette::Format_highlight,
              Attr_arrow = palette::Format_arrow;

int WinX(int screen_col) {
    return screen_col - Win_left + 1;
}
int WinY(int index) {
    return 8 + index - Win_top + 1;
}

const std::int16_t* CanRow(int src, int kind) {
    return kind == 0 ? L2R_can[src] : R2L_can[src];
}

void SetRowAttrs(int src, int kind, int attr) {
    ChLineAttr(WinY(src), WinX(Source_col), Desc_width, attr);
    for (const std::int16_t* t = CanRow(src, kind); *t != -1; ++t)
        ChLineAttr(WinY(*t), WinX(Target_col), Desc_width, attr);
}

void PutAt(int screen_col, int index, int c) {
    pc::gotoxy(WinX(screen_col), WinY(index));
    pc::putch(c);
}

// The position of `dst` in the source's allowed-target row.
int PositionOf(const std::int16_t* row, int dst) {
    int k = 0;
    while (row[k] != -1 && row[k] != dst)
        ++k;
    return k;
}

} // namespace

void SF_hilight(int src, int kind) {
    SetRowAttrs(src, kind, Attr_hilight);
}

void SF_normal(int src, int kind) {
    SetRowAttrs(src, kind, Attr_normal);
}

void SF_arrow(int src, int dst) {
    pc::text_info info;
    pc::gettextinfo(&info);

    pc::textattr(Attr_normal);
    for (int i = 0; i <= 4; ++i)
        for (int c = Arrow_left; c <= Arrow_right; ++c)
            PutAt(c, i, ' ');

    pc::textattr(Attr_arrow);
    for (int c = Arrow_left; c < Arrow_bend; ++c)
        PutAt(c, src, 196);
    for (int c = Arrow_bend; c < Arrow_right; ++c)
        PutAt(c, dst, 196);
    PutAt(Arrow_right, dst, 16);
    if (src < dst) {
        PutAt(Arrow_bend, src, 191);
        for (int i = src + 1; i < dst; ++i)
            PutAt(Arrow_bend, i, 179);
        PutAt(Arrow_bend, dst, 192);
    } else if (src > dst) {
        PutAt(Arrow_bend, dst, 218);
        for (int i = dst + 1; i < src; ++i)
            PutAt(Arrow_bend, i, 179);
        PutAt(Arrow_bend, src, 217);
    }

    pc::window(info.winleft, info.wintop, info.winright, info.winbottom);
    pc::textattr(info.attribute);
}

void SetFormats(int kind) {
    const int left_no = kind == 0 ? 4 : 5;
    const int right_no = kind == 0 ? 5 : 4;
    const char* const* src_means = kind == 0 ? Left_ext_means : Right_ext_means;
    const char* const* dst_means = kind == 0 ? Right_ext_means : Left_ext_means;

    const saved_console console = SaveConsole();
    SaveRect(3, 6, 79, 15);
    MakeTellWindow(3, 6, 77, 14, palette::Cyan_window_bg, palette::Cyan_window_fg,
                   " Conversion formats ");

    pc::textcolor(palette::Dark_grey);
    pc::gotoxy(WinX(11), 7);
    pc::cprintf(" PgUp PgDn select source   %c %c select target   Enter ends ", 24, 25);

    pc::textcolor(palette::Black);
    for (int i = 0; i < left_no; ++i) {
        pc::gotoxy(WinX(Source_col), WinY(i));
        pc::cprintf("%25.25s", src_means[i]);
    }
    for (int i = 0; i < right_no; ++i) {
        pc::gotoxy(WinX(Target_col), WinY(i));
        pc::cprintf("%-25.25s", dst_means[i]);
    }

    int src = 0;
    int dst = Conversion.target_of[kind][0];
    SF_hilight(src, kind);
    SF_arrow(src, dst);

    for (;;) {
        const int key = pc::getch();
        if (key == 13 || key == 27) break;
        if (key != 0) continue;
        const int scan = pc::getch();
        const std::int16_t* row = CanRow(src, kind);
        const int pos = PositionOf(row, dst);
        if ((scan == pc::scan::PgUp && src > 0) || (scan == pc::scan::PgDn && src < left_no - 1)) {
            SF_normal(src, kind);
            src += scan == pc::scan::PgUp ? -1 : 1;
            SF_hilight(src, kind);
            dst = Conversion.target_of[kind][src];
            SF_arrow(src, dst);
        } else if ((scan == pc::scan::Up && pos > 0 && row[pos] != -1) ||
                   (scan == pc::scan::Down && row[pos] != -1 && row[pos + 1] != -1)) {
            dst = row[scan == pc::scan::Up ? pos - 1 : pos + 1];
            SF_arrow(src, dst);
            Conversion.target_of[kind][src] = static_cast<std::int16_t>(dst);
        }
    }

    RestoreRect(3, 6, 79, 15);
    RestoreConsole(console);
}
