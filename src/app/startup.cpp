// The whole life of the program: start-up, the main loop and shutdown.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app.h"

namespace {

// Save_area lives as long as the program; the block is only released by
// the process ending, as the one allocation of the shell.
struct free_deleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
std::unique_ptr<unsigned char, free_deleter> save_block;

// Start-up messages go to standard output, which is the terminal only
// once the screen has been given back.
[[noreturn]] void StopWithMessage(const char* message, bool abnormal) {
    pc::close_terminal();
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    if (abnormal) std::abort();
    std::exit(0);
}

} // namespace

void GetDrives(const dos::drive_table& table) {
    const int max = table.letters < 26 ? table.letters : 26;
    MaxDrives = 0;
    for (int drv = 0; drv < 26; ++drv) {
        Drives[drv] = drv < max && table.in_use[drv] ? 1 : 0;
        MaxDrives += Drives[drv];
    }
    // One floppy drive is listed as both A: and B:; keep the letter it is
    // playing now. Only a letter that was counted is taken off the count.
    if (table.floppies == 1) {
        const int other = table.single_floppy_as == 1 ? 0 : 1;
        if (Drives[other]) {
            Drives[other] = 0;
            --MaxDrives;
        }
    }
}

void SetUp() {
    My_drive = dos::getdisk();
    if (!dos::getcwd(My_path, Path_len)) My_path[0] = '\0';

    ReadSetUp();

    save_block.reset(static_cast<unsigned char*>(std::calloc(Save_area_bytes / 2, 2)));
    Save_area = save_block.get();
    if (!Save_area) StopWithMessage("\nInsufficient memory.\n", true);

    if (dos::version().major < 3)
        StopWithMessage("This program will not run under MS-DOS version\nprior to 3.0\nSorry.\n ",
                        false);

    dos::set_critical_error_handler(DriveFault);
    GetDrives(dos::query_drives());
}

void SayGoodBye() {
    Adv(" Good bye ",
        Full_edition
            ? "\nIf you want to know more about\nBivert, read its manual page:\n"
              "     type \bman bivert\b.\n"
            : "\nIf you want to know more about  demo and\nBivert itself read its description\n"
              "     in the file \bbvdemo.doc\b.\n",
        4, 15, 14, 1);

    // The screen parts from the middle: each half slides two columns
    // outwards while the gap between them is cleared.
    pc::window(1, 1, 80, 25);
    for (int i = 1; i <= 39; ++i) {
        pc::delay(30);
        pc::movetext(3, 1, 41 - i, 25, 1, 1);
        pc::movetext(40 + i, 1, 78, 25, 42 + i, 1);
        pc::window(40 - i, 1, 41 + i, 25);
        pc::textattr(oldsettings.attribute);
        pc::clrscr();
        pc::window(1, 1, 80, 25);
    }

    dos::setdisk(My_drive);
    dos::chdir(My_path);

    pc::window(oldsettings.winleft, oldsettings.wintop, oldsettings.winright,
               oldsettings.winbottom);
    pc::textattr(oldsettings.attribute);
    pc::gotoxy(oldsettings.winleft, oldsettings.winbottom);
}

void QuitProgram(int status) {
    SayGoodBye();
    CursorOn();
    pc::close_terminal();
    std::exit(status);
}

int BivertMain() {
    pc::gettextinfo(&oldsettings);
    if (oldsettings.currmode == pc::BW40)
        pc::textmode(pc::BW80);
    else if (oldsettings.currmode == pc::C40)
        pc::textmode(pc::C80);

    const pc::video_state video = pc::video_get_state();
    Page_start = pc::video_memory(video.mode == pc::MONO ? pc::Mono_segment : pc::Colour_segment,
                                  static_cast<unsigned>(video.page) * pc::Page_bytes);
    CursorOff();

    SetUp();
    MakeScreen();
    Greet();
    UpdatePane(0);
    UpdatePane(1);
    pc::window(Pane_left[Panels.active], 2, Pane_right[Panels.active], 23);

    for (;;) {
        const slaveptr maker = Response();
        if (!maker) break;
        maker();
    }

    SayGoodBye();
    CursorOn();
    return 0;
}
