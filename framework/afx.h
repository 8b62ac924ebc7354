// Identifiers and flags of the framework, with the values the windows of
// the program were designed against.
#pragma once

// Results of a modal run and the ids of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
// The id of controls that are never addressed (labels, frames, pictures).
inline constexpr int IDC_STATIC = -1;

// Message box types.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_ICONMASK = 0x00F0;

// System commands.
inline constexpr unsigned SC_CLOSE = 0xF060;

// Menu item kinds.
inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_POPUP = 0x0010;
inline constexpr unsigned MF_SEPARATOR = 0x0800;

// Window styles a dialog template uses.
inline constexpr unsigned WS_TABSTOP = 0x00010000;
inline constexpr unsigned WS_DISABLED = 0x08000000;
inline constexpr unsigned WS_BORDER = 0x00800000;
inline constexpr unsigned WS_SYSMENU = 0x00080000;
inline constexpr unsigned WS_MINIMIZEBOX = 0x00020000;
inline constexpr unsigned WS_MAXIMIZEBOX = 0x00010000;
inline constexpr unsigned WS_CAPTION = 0x00C00000;
inline constexpr unsigned WS_THICKFRAME = 0x00040000;  // a sizing border: the user resizes the window
inline constexpr unsigned DS_MODALFRAME = 0x80;

// Alignment of a static text.
inline constexpr unsigned SS_LEFT = 0x0;
inline constexpr unsigned SS_CENTER = 0x1;
inline constexpr unsigned SS_RIGHT = 0x2;
