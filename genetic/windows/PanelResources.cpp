// The two templates as data, and the library's module entry: they are
// registered when the library is loaded and removed when it is unloaded.
#include "PanelResources.h"

#include <iterator>

namespace {

// Captions align left and figures right, so that the decimal points of the statistics line up in
// their columns.
constexpr unsigned kLabel = SS_LEFT;
constexpr unsigned kValue = SS_RIGHT;
// Used for the rates, which need a decimal point and so can't have ES_NUMBER.
constexpr unsigned kEdit = ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// ES_NUMBER holds back typed characters other than digits, but not text that is pasted or set by
// code, so OnApply still has to check the value.
constexpr unsigned kDigits = kEdit | ES_NUMBER;
constexpr unsigned kButton = WS_TABSTOP;
// WS_VISIBLE shows the window as soon as it is created, WS_SYSMENU provides the close box, and
// DS_SETFONT makes the template's font name and size count.
constexpr unsigned kDialog =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | DS_SETFONT;

using K = EControlKind;

// Each row holds id, kind, text, left, top, width, height and style, measured in dialog units,
// which scale with the font. IDC_STATIC is shared by captions and group boxes that no handler
// addresses. Gaps are narrow: the "Crossover/Mutation:" caption ends at 14 + 65 = 79 and its edit
// starts at 81, so a longer text means moving its neighbours. The figures made of nines are
// overwritten when the dialog opens. Apply and Reset start disabled, as there is nothing to apply
// yet.
constexpr CControlTemplate kPanelControls[] = {
    {IDC_STATIC, K::GroupBox, "Current Generation", 7, 7, 142, 57, 0},
    {IDC_STATIC, K::Static, "Generation:", 17, 20, 38, 8, kLabel},
    {IDC_GENERATION, K::Static, "999", 59, 21, 19, 8, kValue},
    {IDC_STATIC, K::Static, "Individual:", 17, 30, 33, 8, kLabel},
    {IDC_INDIVIDUAL, K::Static, "999", 59, 30, 19, 8, kValue},
    {IDC_STATIC, K::Static, "Run:", 17, 40, 16, 8, kLabel},
    {IDC_RUN, K::Static, "999", 59, 40, 19, 8, kValue},
    {IDC_PING, K::AutoCheckBox, "Ping on Generation Completion", 18, 51, 113, 10, kButton},
    {IDC_STATIC, K::GroupBox, "Last Generation", 155, 7, 139, 57, 0},
    {IDC_STATIC, K::Static, "Average:", 162, 20, 30, 8, kLabel},
    {IDC_AVERAGE, K::Static, "999999.999", 199, 20, 34, 8, kValue},
    {IDC_HALF_AVERAGE, K::Static, "999999.999", 247, 20, 34, 8, kValue},
    {IDC_STATIC, K::Static, "SDev:", 162, 30, 21, 8, kLabel},
    {IDC_SDEV, K::Static, "999999.999", 199, 29, 34, 8, kValue},
    {IDC_HALF_SDEV, K::Static, "999999.999", 247, 29, 34, 8, kValue},
    {IDC_STATIC, K::Static, "Maximum:", 162, 40, 32, 8, kLabel},
    {IDC_MAXIMUM, K::Static, "999999.999", 199, 39, 34, 8, kValue},
    {IDC_STATIC, K::Static, "( Better Half of All ^^^^^^^^^ )", 189, 52, 98, 8, kLabel},
    {IDC_STATIC, K::GroupBox, "Parameter", 7, 66, 287, 58, 0},
    {IDC_STATIC, K::Static, "Crossover:", 14, 78, 34, 8, kLabel},
    {IDC_CROSSOVER, K::Edit, "", 81, 75, 48, 12, kEdit},
    {IDC_STATIC, K::Static, "Crossover/Mutation:", 14, 92, 65, 8, kLabel},
    {IDC_CROSSOVER_MUTATION, K::Edit, "", 81, 89, 48, 12, kEdit},
    {IDC_STATIC, K::Static, "Mutation:", 14, 106, 30, 8, kLabel},
    {IDC_MUTATION, K::Edit, "", 81, 103, 48, 12, kEdit},
    {IDC_STATIC, K::Static, "No. of Individuals:", 132, 75, 58, 8, kLabel},
    {IDC_INDIVIDUALS, K::Edit, "", 191, 74, 20, 12, kDigits},
    {IDC_STATIC, K::Static, "max Lifetime:", 132, 89, 42, 8, kLabel},
    {IDC_MAX_LIFETIME, K::Edit, "", 191, 88, 20, 12, kDigits},
    {IDC_STATIC, K::Static, "Runs:", 219, 75, 20, 8, kLabel},
    {IDC_RUNS, K::Edit, "", 263, 73, 20, 12, kDigits},
    {IDC_STATIC, K::Static, "max Runtime:", 218, 88, 44, 8, kLabel},
    {IDC_MAX_RUNTIME, K::Edit, "", 263, 87, 24, 12, kDigits},
    {IDC_APPLY, K::PushButton, "Apply", 237, 104, 22, 14, kButton | WS_DISABLED},
    {IDC_RESET, K::PushButton, "Reset", 263, 104, 24, 14, kButton | WS_DISABLED},
    {IDC_RESET_ALL, K::PushButton, "Reset All Individuals", 7, 130, 68, 14, kButton},
    {IDC_MUTATE_ALL, K::PushButton, "Mutate All Individuals", 79, 130, 72, 14, kButton},
    {IDC_SHOW_INDIVIDUALS, K::PushButton, "Show Individuals", 156, 130, 58, 14, kButton},
    {IDC_KILL, K::PushButton, "Kill Current Individual !", 220, 130, 74, 14, kButton},
    {IDC_LOAD_ONE, K::PushButton, "Load in one Individual", 7, 148, 74, 14, kButton},
    {IDC_LOAD_ALL, K::PushButton, "Load in All Individuals", 86, 148, 73, 14, kButton},
    {IDC_SAVE_BEST, K::PushButton, "Save Best Individual", 163, 148, 70, 14, kButton},
};

// The size leaves a margin of 7 units: the right-hand group boxes end at 155 + 139 = 294 of 301,
// the lowest buttons at 148 + 14 = 162 of 169. The control count is taken from the table, so a new
// row needs no change here.
constexpr CDialogTemplate kControlPanel = {IDD_CONTROL_PANEL,
                                           "Genetic Algorithm Control Panel",
                                           301,
                                           169,
                                           "MS Sans Serif",
                                           8,
                                           kDialog,
                                           kPanelControls,
                                           static_cast<int>(std::size(kPanelControls)),
                                           0};

// Has no controls, since OnPaint draws the whole content. The size given is a starting one; the
// first paint fits the window to the genomes.
constexpr CDialogTemplate kGenomeMap = {IDD_GENOME_MAP, "Data",  291, 104, "MS Sans Serif", 8,
                                        kDialog,        nullptr, 0,   0};

// Module entry and exit of the library.
const CTemplateModule kModule({&kControlPanel, &kGenomeMap});

}  // namespace

// The reference stays valid for the life of the module, as the template is a constant with static
// storage.
const CDialogTemplate& ControlPanelTemplate() { return kControlPanel; }
const CDialogTemplate& GenomeMapTemplate() { return kGenomeMap; }
