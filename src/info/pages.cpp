// SPDX-License-Identifier: MIT
// The information pages and the slide shows that chain them: the product
// group, the Zelkor Disk group, the country pages and the whole
// demonstration played at start-up, by F3 and by the idle running line.
#include <string_view>

#include "info/info.h"

namespace {

// In page texts byte 8 switches the highlight (reset on every line); byte 9
// is shown as a small circle (a bullet) and byte 1 as a face (a heading).
struct info_page {
    const char* index_title; // when opened alone from the index
    const char* show_title;  // in a slide show
    const char* text;
    int bg, fg, hifg;
};

// A page must fit the window Adv sizes for it: every line shorter than 80
// bytes, the window with its shadow inside columns 1-80 and rows 1-24.
constexpr bool Fits(std::string_view text, int lines_wanted) {
    int lines = 1, width = 0, longest = 0;
    for (std::size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == '\n') {
            const int counted = width + (lines == 1 ? 1 : 0);
            if (width >= 80) return false;
            if (counted > longest) longest = counted;
            if (k < text.size()) ++lines;
            width = 0;
        } else {
            ++width;
        }
    }
    const int left = (80 - longest) / 2 - 5;
    const int top = (25 - lines) / 2 - 2;
    return lines == lines_wanted && left >= 1 && left + longest + 10 + 2 <= 80 && top >= 1 &&
           top + lines + 4 + 1 <= 24;
}

using palette::Yellow;
constexpr int Product_bg = palette::Cyan, Product_fg = palette::Black;
constexpr int Disk_bg = palette::Black, Disk_fg = palette::Cyan;
constexpr int Country_bg = palette::Magenta, Country_fg = palette::White;

// --- the maker ----------------------------------------------------------------------
constexpr char maker_text[] = "\n"
                              "   Bivert and the Zelkor Disk were designed and built by\n"
                              "       \bVantor group\b of the \bOrbelin Systems Institute\b\n"
                              "\n"
                              " Vantor group is a team of skilled specialists working in\n"
                              " high-technology hardware and advanced software for personal\n"
                              " computers, from controller cards to file conversion tools.\n"
                              "\n"
                              " For orders, prices and dealer information please write to\n"
                              "     \bVantor group, P.O. Box 117, Orbelin Park 2, Suite 40\b\n";
static_assert(Fits(maker_text, 11));

// --- the product group ------------------------------------------------------------------
constexpr char product_text[] =
    "\n"
    " \"Our readers keep asking us how to move their files between\n"
    "  the IBM DOS world and the Apple ][ world. THERE ARE WAYS...\"\n"
    "                    - the technical editor of a computer monthly\n"
    "\n"
    "                          \bBivert is the way\b\n"
    "\n"
    " It lets the popular \bApple ][\b and \bMS DOS\b programs share data\n"
    " without retyping a single line.";
static_assert(Fits(product_text, 9));

constexpr char pformats_text[] =
    "\n"
    " \bBivert\b supports the following data conversion formats:\n"
    "\n"
    " \x01 \bWord processors\b\n"
    "     \t \bAppleWorks word processor\b and \bASCII\b on the Apple // side\n"
    "     \t \bWord Perfect\b and \bASCII\b on the MS DOS side\n"
    "\n"
    " \x01 \bSpread sheets\b\n"
    "     \t \bAppleWorks spread sheet\b on the Apple // side\n"
    "     \t \bLotus 1-2-3\b on the MS DOS side\n"
    "\n"
    " \x01 \bData bases\b\n"
    "     \t \bAppleWorks data base\b on the Apple // side\n"
    "     \t \bdBase\b and \bDTF\b formats on the MS DOS side\n"
    "\n"
    " All product names are trademarks of their owners.";
static_assert(Fits(pformats_text, 16));

constexpr char pextra_text[] = "\n"
                               " The list of programs above is by no means complete.\n"
                               " A word processor that is not Word Perfect may still import\n"
                               " Word Perfect files, and it will certainly import ASCII text.\n"
                               " The same holds for data bases and spread sheets: most of them\n"
                               " read dBase, DTF, Lotus 1-2-3 or ASCII files.\n"
                               " The manuals of your programs tell you the details.\n";
static_assert(Fits(pextra_text, 8));

constexpr char pcontrol_text[] =
    "\n"
    " The user interface and the control of Bivert are the same\n"
    " as in the very popular two-panel MS DOS shell\n"
    "                     \bCorvin Commander\b\n"
    " so if you work with it already, you need no extra training.\n"
    "\n"
    " And if you do not, you will find Bivert easy to learn:\n"
    " two panels, a menu bar and the function keys are all there is.\n";
static_assert(Fits(pcontrol_text, 9));

constexpr char pdemo_text[] = "\n"
                              " In this demo you can try yourself what working with Bivert\n"
                              " looks like. The controls are summed up in the Control section\n"
                              " of help: press \bF1\b and then \bC\b to read it.\n"
                              "\n"
                              " Take a tour of the main menu, walk through directories and\n"
                              " drives, convert files, create and delete directories.\n"
                              "\n"
                              "                   \bYou are free to explore!\b\n"
                              "\n";
static_assert(Fits(pdemo_text, 11));

constexpr char pfull_text[] = "\n"
                              " In this edition every conversion the Formats page lists\n"
                              " works: AppleWorks data bases, spreadsheets and documents\n"
                              " become dBase, delimited ASCII, Lotus 1-2-3, ASCII text and\n"
                              " WordPerfect files, and they all come back. The controls are\n"
                              " summed up in help: press \bF1\b and then \bC\b to read them.\n"
                              "\n"
                              "                 \bYour own files are waiting!\b\n"
                              "\n";
static_assert(Fits(pfull_text, 10));

// --- the Zelkor Disk group ------------------------------------------------------------------
constexpr char disk_text[] = "\n"
                             "                         \bZelkor Disk\b\n"
                             "\n"
                             " is a controller card for the Apple // that drives IBM PC-type\n"
                             " disk drives: any mix of 5.25-inch and 3.5-inch drives, DD and HD.\n"
                             "\n"
                             " With Zelkor Disk you can\n"
                             "\n"
                             "     \t transfer files between MS-DOS and ProDOS,\n"
                             "     \t use inexpensive PC drives with ProDOS 8/16 and GS/OS,\n"
                             "     \t use 3.5-inch ProDOS diskettes with 1.6M of data.\n"
                             "\n";
static_assert(Fits(disk_text, 13));

constexpr char dformats_text[] =
    "\n"
    "              \bFormats supported by Zelkor Disk\b\n"
    "                \bwith any IBM PC-type drive\b\n"
    "\n"
    " \bDrive     Diskette     Capacity(ProDOS)      Capacity(MS-DOS)\b\n"
    "\n"
    " 3.5\" HD   HD           \b1600K\b                 \b1440K 720K\b\n"
    "           DD           \b800K\b                  \b720K\b\n"
    " 3.5\" DD   DD           \b800K\b                  \b720K\b\n"
    " 5.25\" HD  HD           \b1360K\b                 \b1200K 720K 360K\b\n"
    "           DD           \b800K\b                  \b720K 360K\b\n"
    " 5.25\" DD  DD           \b400K\b                  \b360K\b\n"
    "\n";
static_assert(Fits(dformats_text, 14));

constexpr char dfeatures_text[] = "\n"
                                  "                     \bNote these features\b\n"
                                  "\n"
                                  "     \t a SMARTPORT device, fully compatible with ProDOS 8/16\n"
                                  "       and GS/OS;\n"
                                  "     \t compatible with most ProDOS filing utilities;\n"
                                  "     \t works with the Apple //+, //e and //GS;\n"
                                  "     \t ProDOS boot and format are available;\n"
                                  "     \t its diskettes can be read by a Macintosh;\n"
                                  "     \t one card controls two disk drives.\n"
                                  "\n"
                                  "          Ask your dealer for the Zelkor Disk today.\n";
static_assert(Fits(dfeatures_text, 13));

constexpr char dcompare_text[] = "\n"
                                 "  Two Apple 3.5-inch drives and a controller give you 1600K.\n"
                                 "  Four Teac 3.5-inch HD drives and two Zelkor Disks give 6400K\n"
                                 "\n"
                                 "                     \bFOR THE SAME PRICE !\b\n";
static_assert(Fits(dcompare_text, 6));

// --- the countries --------------------------------------------------------------------------
constexpr char german_text[] = "Here it will say\n who sells Zelkor Disk in Germany.... ";
static_assert(Fits(german_text, 2));
constexpr char usa_text[] = "Here it will say\n about USA.... ";
static_assert(Fits(usa_text, 2));

// --- the pages of the demonstration only ------------------------------------------------------
constexpr char hello_text[] = "\n"
                              "           This is \bdemo\b version of the\n"
                              "                   \bBivert 1.0\b\n"
                              "\n"
                              " First comes some important information, and then\n"
                              " you can \btry yourself\b how it works.\n"
                              "           (c) 1991 Vantor group";
static_assert(Fits(hello_text, 7));
constexpr char hello_full_text[] = "\n"
                                   "           This is the \bfull\b edition of the\n"
                                   "                   \bBivert 1.0\b\n"
                                   "\n"
                                   " First comes some important information, and then\n"
                                   " you can \bstart working\b on your own files.\n"
                                   "           (c) 1991 Vantor group";
static_assert(Fits(hello_full_text, 7));

constexpr char transfer_text[] = "\n"
                                 " To convert Apple // files on a PC you must first\n"
                                 " \btransfer\b them onto a DOS disk. There is a way to do it,\n"
                                 " and \beven more so....\b\n"
                                 "\n"
                                 "                 That is \bZelkor Disk....\b";
static_assert(Fits(transfer_text, 6));

constexpr char start_text[] = "\n"
                              " Now it is time to start working on your own.\n"
                              " Pay attention to the \brunning line\b at the bottom of the\n"
                              " screen: it shows you useful information.\n"
                              "\n"
                              " Next time you need not read this introduction again:\n"
                              " \bpress Esc while the first page is being typed\b\n"
                              " \bwhen you start the demonstration program bvdemo.\b\n"
                              "\n";
static_assert(Fits(start_text, 10));
constexpr char start_full_text[] = "\n"
                                   " Now it is time to start working on your own.\n"
                                   " Pay attention to the \brunning line\b at the bottom of the\n"
                                   " screen: it shows you useful information.\n"
                                   "\n"
                                   " Next time you need not read this introduction again:\n"
                                   " \bpress Esc while the first page is being typed\b\n"
                                   " \bwhen you start Bivert.\b\n"
                                   "\n";
static_assert(Fits(start_full_text, 10));

constexpr info_page maker{" Vantor group ", nullptr, maker_text, 0, 2, Yellow};
constexpr info_page product{" Bivert ", " Who Am I ", product_text, Product_bg, Product_fg, Yellow};
constexpr info_page pformats{" Formats ", " Formats ", pformats_text,
                             Product_bg,  Product_fg,  Yellow};
constexpr info_page pextra{" Extra ", " Extra ", pextra_text, Product_bg, Product_fg, Yellow};
constexpr info_page pcontrol{" Control ", " Control ", pcontrol_text,
                             Product_bg,  Product_fg,  Yellow};
constexpr info_page pdemo{" This demo ", " Try it ! ", pdemo_text, Product_bg, Product_fg, Yellow};
constexpr info_page pfull{" This edition ", " All of it ", pfull_text,
                          Product_bg,       Product_fg,    Yellow};
constexpr info_page disk{" General Info ", " General Info ", disk_text, Disk_bg, Disk_fg, Yellow};
constexpr info_page dformats{" Formats ", " Formats ", dformats_text, Disk_bg, Disk_fg, Yellow};
constexpr info_page dfeatures{" Features ", " NB ", dfeatures_text, Disk_bg, Disk_fg, Yellow};
constexpr info_page dcompare{" Compare ", " Compare ", dcompare_text, Disk_bg, Disk_fg, Yellow};
constexpr info_page germany{" Germany ", " Germany ", german_text, Country_bg, Country_fg, Yellow};
constexpr info_page usa{" USA ", " USA ", usa_text, Country_bg, Country_fg, Yellow};
constexpr info_page hello{nullptr, " Hello ! ", hello_text, Product_bg, Product_fg, Yellow};
constexpr info_page hello_full{nullptr,    " Hello ! ", hello_full_text,
                               Product_bg, Product_fg,  Yellow};
constexpr info_page transfer{nullptr,    " By the way ", transfer_text,
                             Product_bg, Product_fg,     Yellow};
constexpr info_page starting{nullptr,      " Let's start ", start_text,
                             palette::Red, palette::White,  Yellow};
constexpr info_page starting_full{nullptr,      " Let's start ", start_full_text,
                                  palette::Red, palette::White,  Yellow};

// The pages each edition words for itself.
const info_page& This_edition() {
    return Full_edition ? pfull : pdemo;
}

// One page of a slide show; 1 when Esc cut its typing short.
int Show(const info_page& p, int delay) {
    return Adv(p.show_title, p.text, p.bg, p.fg, p.hifg, delay);
}

// One page opened alone, at once, waiting for a key.
void ShowAlone(const info_page& p) {
    Adv(p.index_title, p.text, p.bg, p.fg, p.hifg, 0);
}

} // namespace

int WhoAmI(int delay) {
    for (const info_page* p : {&product, &pformats, &pextra, &pcontrol, &This_edition()})
        if (Show(*p, delay) == 1) return 1;
    return 0;
}

int DiskTour(int delay) {
    for (const info_page* p : {&disk, &dformats, &dfeatures, &dcompare})
        if (Show(*p, delay) == 1) return 1;
    return 0;
}

int German(int delay) {
    return Adv(germany.index_title, germany.text, germany.bg, germany.fg, germany.hifg, delay);
}
int USA(int delay) {
    return Adv(usa.index_title, usa.text, usa.bg, usa.fg, usa.hifg, delay);
}
void Germanv() {
    German(0);
}
void USAv() {
    USA(0);
}

void Inf_maker() {
    ShowAlone(maker);
}
void Inf_product() {
    ShowAlone(product);
}
void Inf_pformats() {
    ShowAlone(pformats);
}
void Inf_pextra() {
    ShowAlone(pextra);
}
void Inf_pcontrol() {
    ShowAlone(pcontrol);
}
void Inf_pdemo() {
    ShowAlone(This_edition());
}
void Inf_disk() {
    ShowAlone(disk);
}
void Inf_dformats() {
    ShowAlone(dformats);
}
void Inf_dfeatures() {
    ShowAlone(dfeatures);
}
void Inf_dcompare() {
    ShowAlone(dcompare);
}

int Advertisement() {
    return Show(Full_edition ? hello_full : hello, 1) || WhoAmI(1) || Show(transfer, 1) ||
           DiskTour(1) || German(1) || USA(1) || Show(Full_edition ? starting_full : starting, 1);
}
