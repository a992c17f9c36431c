// TEMPORARY: weak stand-ins for every shared function and variable, so that
// the tree links while its units are written side by side. Each real
// definition overrides its stand-in. This file is deleted once every unit
// exists.
#include <cstdlib>

#include "app/app.h"

#define W __attribute__((weak))

// platform
namespace pc {
W unsigned char* video_memory(unsigned, unsigned) { return nullptr; }
W void gettextinfo(text_info* r) { *r = text_info{1, 1, 80, 25, 7, 7, 3, 25, 80, 1, 1}; }
W void textmode(int) {}
W void window(int, int, int, int) {}
W void gotoxy(int, int) {}
W int wherex() { return 1; }
W int wherey() { return 1; }
W int putch(int c) { return c; }
W int cputs(const char*) { return 0; }
W int cprintf(const char*, ...) { return 0; }
W void clrscr() {}
W void clreol() {}
W void textcolor(int) {}
W void textbackground(int) {}
W void textattr(int) {}
W int gettext(int, int, int, int, void*) { return 1; }
W int puttext(int, int, int, int, const void*) { return 1; }
W int movetext(int, int, int, int, int, int) { return 1; }
W video_state video_get_state() { return {3, 0}; }
W void video_set_cursor_shape(int, int) {}
W void video_scroll_up(int, int, int, int, int, int) {}
W void video_scroll_down(int, int, int, int, int, int) {}
W unsigned char shift_flags() { return 0; }
W int getch() { std::abort(); }
W int kbhit() { return 0; }
W std::int32_t clock() { return 0; }
W void delay(unsigned) {}
W void sound(unsigned) {}
W void nosound() {}
W void bell() {}
W void open_terminal() {}
W void close_terminal() {}
} // namespace pc
namespace dos {
W void init(const char*, const char*) {}
W int getdisk() { return 2; }
W int setdisk(int) { return 26; }
W int chdir(const char*) { return -1; }
W char* getcwd(char*, int) { return nullptr; }
W drive_table query_drives() { return drive_table{}; }
W version_info version() { return {5, 0}; }
W void set_version(int, int) {}
W void set_critical_error_handler(critical_error_handler) {}
W int findfirst(const char*, ffblk*, int) { return -1; }
W int findnext(ffblk*) { return -1; }
W int mkdir(const char*) { return -1; }
W int rmdir(const char*) { return -1; }
W int rename(const char*, const char*) { return -1; }
W int unlink(const char*) { return -1; }
W std::FILE* fopen(const char*, const char*) { return nullptr; }
W bool host_path(const char*, char*, int) { return false; }
W int run(const char*, const char* const*, int) { return -1; }
W char* strupr(char* s) { return s; }
W char* strlwr(char* s) { return s; }
} // namespace dos

// program-wide state
W pc::text_info oldsettings;
W unsigned char* Page_start;
W int My_drive;
W char My_path[Path_len];
W unsigned char* Save_area;
W unsigned char Drives[26];
W int MaxDrives;
W extern const char* const Config_name = "bivt.ini";
W int AltDown = -1;
W int nohit = 3;
W int Diskno;
W extern const char* const Left_title = "  Apple ][";
W extern const char* const Right_title = "  MS DOS";
W const char* Up_items[4];
W std::int16_t Up_line[4];
W std::int16_t Up_start[4];
W std::int16_t Up_end[4];
W extern const char* const Down_items[2][10] = {};
W extern const int Pane_left[2] = {1, 41};
W extern const int Pane_right[2] = {40, 80};
W file_info Files[2][Max_files];
W int Files_no[2];
W int Dirs_no[2];
W int View_line[2];
W int Pane_line[2];
W int Active_pane = 1;
W int Selected[2];
W std::int32_t Sel_size[2];
W char Group_mask[14] = "*.*";
W int Cur_drive[2];
W char Cur_path[2][Path_len];
W char Cur_dir[2][Path_len];
W menu_info Main_menu;
W extern const char* const Left_ext[5] = {"adb", "asp", "awp", "gwp", nullptr};
W extern const char* const Right_ext[6] = {"dbf", "dtf", "txt", "wk1", "wp", nullptr};
W extern const char* const Left_ext_means[5] = {};
W extern const char* const Right_ext_means[6] = {};
W extern const std::int16_t L2R_can[4][6] = {};
W extern const std::int16_t R2L_can[5][5] = {};
W extern const std::int16_t L2R_default[4] = {};
W extern const std::int16_t R2L_default[5] = {};
W std::int16_t ConvFormats[2][20];
W extern const permitted_pair Permitted_pairs[2] = {};
W bool PairPermitted(int, int, int) { return false; }
W bool Overflowed[2];
W extern const char Banner[34] = "";
W extern const unsigned char Running_line[382] = {};
W std::int32_t will_stop_at;
W int small_tick_flg;
W int point;
W int color = 3;

// screen
W void CursorOff() {}
W void CursorOn() {}
W void MakeScreen() {}
W void MakeUpMenu() {}
W void MakeDownMenu(int) {}
W void MakePane(int) {}
W void ClearPane(int) {}
W void MakeFrame(int) {}
W void HLine(int, int, int) {}
W void VLine(int, int, int) {}
W void ChAttr(int, int, int) {}
W void ChLineAttr(int, int, int, int) {}
W void MakeSheet(int, int, int, int, int) {}
W void Shadow(int, int) {}
W void SaveRect(int, int, int, int) {}
W void RestoreRect(int, int, int, int) {}
W saved_console SaveConsole() { return {}; }
W void RestoreConsole(const saved_console&) {}
W void MakeTellWindow(int, int, int, int, int, int, const char*) {}
W void PutCenterText(int, const char*) {}
W int PrintCenterText(int, const char*, int, int, int) { return 0; }
W void SayAlas(const char*, const char*, int, int) {}
W int Adv(const char*, const char*, int, int, int, int) { return 0; }
W int QuitAcknoledgement() { return 1; }
W message_geometry MessageGeometry(const char*) { return {}; }
W int Edit(char*, int) { return 0; }
W int ServeMenu(menu_info*, int) { return -1; }
W int PrintNormal(int, int, int, const char*, int, int, int) { return 0; }
W void PrintHilighted(int, int, int, int, int) {}

// panels
W void GetFiles(int) {}
W void PutToList(const dos::ffblk*, file_info*, int, int*) {}
W int FindFile(int, int, const char*) { return -1; }
W void TuneView(int, int) {}
W void MakePathLine(char*) {}
W void UpdatePane(int) {}
W void ShowFiles(int) {}
W void ShowOneLine(int, const file_info*) {}
W void ShowOneFile(int, const file_info*) {}
W void PrintCurrent(int) {}
W void ShowPathLine(int) {}
W void ChPathAttr(int, int) {}
W void FormatSize(char* out, std::int32_t) { out[0] = 0; }
W void Switch() {}
W void MoveUp() {}
W void MoveDown() {}
W void GoHome() {}
W void GoEnd() {}
W void PageUp() {}
W void PageDown() {}
W void ToggleSelect() {}
W void SelectGroup() {}
W void UnselectGroup() {}
W void MakeSelectPad(const char*, const char*) {}
W void SelectNotFound(const char*) {}
W int SelOrUns(int) { return 0; }
W void NormalizeMask(char*) {}
W int FitMask(char*, const char*) { return 0; }
W int Matches(const char**, const char**) { return 0; }

// fileops
W void ChDirectory() {}
W void LDChange() {}
W void RDChange() {}
W int ChDrive(int) { return 0; }
W drive_bar DriveBarGeometry(int, int) { return {}; }
W void Rename() {}
W void MakeDir() {}
W void Delete() {}

// convert
W void Convert() {}
W void Move() {}
W int DoConvert(file_info*, int, int) { return 0; }
W void cat2path(char*, const char*) {}
W void SetFormats(int) {}
W void SF_hilight(int, int) {}
W void SF_normal(int, int) {}
W void SF_arrow(int, int) {}

// info
W void Help() {}
W int HelpPage(int) { return 0; }
W void WriteHelp(int, int, int) {}
W void Info() {}
W int WhoAmI(int) { return 0; }
W int DiskTour(int) { return 0; }
W int German(int) { return 0; }
W int USA(int) { return 0; }
W void Germanv() {}
W void USAv() {}
W void Inf_maker() {}
W void Inf_product() {}
W void Inf_pformats() {}
W void Inf_pextra() {}
W void Inf_pcontrol() {}
W void Inf_pdemo() {}
W void Inf_disk() {}
W void Inf_dformats() {}
W void Inf_dfeatures() {}
W void Inf_dcompare() {}
W int Advertisement() { return 0; }
W void Greet() {}

// app
W int BivertMain() { return 0; }
W void SetUp() {}
W void GetDrives(const dos::drive_table&) {}
W void SayGoodBye() {}
W void QuitProgram(int status) { std::exit(status); }
W void SetMine() {}
W bool ReadSetUp() { return false; }
W void SaveSetUp() {}
W slaveptr Response() { return nullptr; }
W int CorvinKey(int, int) { return 0; }
W void Corvin() {}
W void Void() {}
W void LookWatch() {}
W void TimeDispatcher() {}
W void RunLine() {}
W int DriveFault() { return -1; }
W void MainMenu() {}
W int PaneMenu(int) { return 0; }
W int FileMenu() { return 0; }
W int OptMenu() { return 0; }
