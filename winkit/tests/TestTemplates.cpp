/*
 * Supplies two constant dialog descriptions for the tests to register and open, one filled with
 * controls and one empty. Both have static storage, and the accessors return references to them,
 * so their addresses stay the same for the whole run. Tests rely on this when they compare a
 * lookup's result by address.
 */
#include "TestTemplates.h"

#include <iterator>

namespace {

constexpr unsigned kValue = SS_RIGHT | SS_CENTERIMAGE | WS_BORDER;

// The count in kSample comes from std::size, eight here, so it follows when a row is added or
// removed.
constexpr CControlTemplate kSampleControls[] = {
    {IDC_STATIC, EControlKind::GroupBox, "Group", 4, 4, 150, 80, 0},
    {kLabelLeft, EControlKind::Static, "Left:", 10, 16, 40, 8, SS_LEFT},
    {kLabelBox, EControlKind::Static, "", 60, 14, 46, 15, kValue},
    {kEditRight, EControlKind::Edit, "", 10, 34, 48, 12, ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP},
    {kEditDigits, EControlKind::Edit, "", 70, 34, 30, 12, ES_RIGHT | ES_NUMBER | WS_TABSTOP},
    {kButton, EControlKind::PushButton, "Press", 10, 52, 40, 14, WS_TABSTOP},
    {kDisabledButton, EControlKind::PushButton, "Off", 60, 52, 40, 14, WS_DISABLED | WS_TABSTOP},
    {kCheck, EControlKind::AutoCheckBox, "Tick me", 10, 70, 80, 10, WS_TABSTOP},
};

constexpr CDialogTemplate kSample = {
    kSampleTemplate,
    "Sample",
    160,
    90,
    "MS Sans Serif",
    8,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    kSampleControls,
    static_cast<int>(std::size(kSampleControls)),
    0};

// Null controls go with a count of 0. Unlike kSample, the style leaves out WS_VISIBLE.
constexpr CDialogTemplate kBlank = {kBlankTemplate,
                                    "Blank",
                                    100,
                                    50,
                                    "MS Sans Serif",
                                    8,
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    nullptr,
                                    0,
                                    0};

}  // namespace

const CDialogTemplate& SampleTemplate() { return kSample; }
const CDialogTemplate& BlankTemplate() { return kBlank; }
