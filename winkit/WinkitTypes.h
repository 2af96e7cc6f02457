// The window layer's plain types and constants: export macro, rectangles,
// colours, window styles, show commands, command ids and notification codes.
// The values are those the system's window code is written against.
#pragma once

#include <cstdint>

#define WINKIT_API __attribute__((visibility("default")))

using COLORREF = std::uint32_t;

// A colour as 0x00BBGGRR.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// A rectangle in pixels; right and bottom are exclusive.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Window styles of dialog templates and their controls.
inline constexpr unsigned WS_POPUP = 0x80000000u;
inline constexpr unsigned WS_VISIBLE = 0x10000000u;
inline constexpr unsigned WS_DISABLED = 0x08000000u;
inline constexpr unsigned WS_CAPTION = 0x00C00000u;
inline constexpr unsigned WS_BORDER = 0x00800000u;
inline constexpr unsigned WS_DLGFRAME = 0x00400000u;
inline constexpr unsigned WS_SYSMENU = 0x00080000u;
inline constexpr unsigned WS_TABSTOP = 0x00010000u;
inline constexpr unsigned DS_MODALFRAME = 0x00000080u;
inline constexpr unsigned DS_SETFONT = 0x00000040u;
// Static texts: horizontal alignment in the low bits, vertical centring.
inline constexpr unsigned SS_LEFT = 0x0000u;
inline constexpr unsigned SS_CENTER = 0x0001u;
inline constexpr unsigned SS_RIGHT = 0x0002u;
inline constexpr unsigned SS_CENTERIMAGE = 0x0200u;
// Edits: right alignment, digits only when typed.
inline constexpr unsigned ES_RIGHT = 0x0002u;
inline constexpr unsigned ES_AUTOHSCROLL = 0x0080u;
inline constexpr unsigned ES_NUMBER = 0x2000u;
// Push buttons: the default button.
inline constexpr unsigned BS_DEFPUSHBUTTON = 0x0001u;

// The id of controls that have none of their own.
inline constexpr int IDC_STATIC = -1;
// Command ids of the dialog's OK (Enter) and cancel (Escape, close box) commands.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Notification codes of command messages.
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_CHANGE = 0x0300;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
inline constexpr unsigned SWP_NOSIZE = 0x0001u;
inline constexpr unsigned SWP_NOMOVE = 0x0002u;
inline constexpr unsigned SWP_NOZORDER = 0x0004u;

// Check box states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Message box type and answer.
inline constexpr unsigned MB_OK = 0x0000u;
// Beep types.
inline constexpr unsigned MB_ICONASTERISK = 0x0040u;

// File dialog options.
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002u;
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004u;
inline constexpr unsigned OFN_EXPLORER = 0x00080000u;
