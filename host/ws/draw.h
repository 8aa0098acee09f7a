#pragma once
// Drawing: presentation spaces, colours, fills, lines, text in a box, pointers and icons, and the
// system colours.
//
// A presentation space (HPS) draws on one window in the window's coordinates. VM_PAINT hands one
// out for the paint; VellGetPs gives one for drawing outside paint (a tracking line while the user
// drags): what it draws lies over the window and its children until it is drawn again with the
// exclusive-or mix, which takes it away (drawing the same exclusive-or figure twice leaves the
// window as it was). Without a display a presentation space accepts every call and draws nothing.
//
// Colours: a new presentation space takes colour indexes (VCLR_*, host/ws/presparam.h); in RGB
// mode it takes 0x00RRGGBB values. The foreground colour draws lines and text, the background
// colour fills behind text.
#include "host/ws/types.h"

// A presentation space for drawing on the window outside VM_PAINT; release it with VellReleasePs.
// 0 for an invalid window.
HPS VellGetPs(HWND hwnd);
BOOL VellReleasePs(HPS hps);

// RGB mode on (colours are 0x00RRGGBB) or off (colour indexes).
BOOL VellPsSetRgbMode(HPS hps, BOOL rgb);
// Back to colour indexes and the default colours (foreground black, background white).
BOOL VellPsResetColorTable(HPS hps);
BOOL VellPsSetColor(HPS hps, LONG color);

// Mixes: how lines and fills combine with what is there.
enum : ULONG {
    VFM_OVERPAINT = 1, // the colour replaces the pixels
    VFM_XOR = 2,       // the colour's bits are exclusive-ored into the pixels
};
BOOL VellPsSetMix(HPS hps, ULONG mix);

// Line types.
enum : ULONG {
    VLT_SOLID = 1,
    VLT_DOT = 2,       // one pixel on, two off
    VLT_ALTERNATE = 3, // every other pixel
};
BOOL VellPsSetLineType(HPS hps, ULONG type);

// A one-pixel line from one point to the other, both included, in the foreground colour, mix and
// line type.
BOOL VellPsLine(HPS hps, const VellPoint* from, const VellPoint* to);
// Fills the rectangle with a colour (in the space's colour mode) using the mix.
BOOL VellPsFillRect(HPS hps, const VellRect* rect, LONG color);

// Text in a box.
enum : ULONG {
    VDT_LEFT = 0x0000,
    VDT_CENTER = 0x0001,
    VDT_RIGHT = 0x0002,
    VDT_TOP = 0x0000,
    VDT_VCENTER = 0x0004,
    VDT_BOTTOM = 0x0008,
    VDT_WORDBREAK = 0x0010, // wrap at word boundaries (otherwise one line, cut at the box)
    VDT_ERASERECT = 0x0020, // fill the box with the background colour first
    VDT_TEXTATTRS = 0x0040, // use the space's own colours, not fore and back
};
// Draws len bytes of UTF-8 text (-1 = up to its zero) in the box with alignment flags VDT_*.
// Returns the number of bytes drawn (all of them), 0 on failure.
LONG VellPsDrawText(HPS hps, LONG len, const char* text, const VellRect* box, LONG fore, LONG back, ULONG flags);

// Draws a pointer or icon made with VellCreatePointer (or loaded from a module) with its top left
// corner at (x, y): at its natural size when cx and cy are 0, else stretched to cx by cy.
BOOL VellPsDrawPointer(HPS hps, LONG x, LONG y, LONG cx, LONG cy, HPOINTER ptr);

// The colour index (VCLR_*) closest to an RGB value.
LONG VellNearestColorIndex(ULONG rgb);

// System colours: 0x00RRGGBB of the desktop's colour scheme (the Qt palette on a display).
enum : ULONG {
    VSYSCLR_WINDOW = 1,           // background of windows that show data (containers, entries)
    VSYSCLR_WINDOWTEXT = 2,       // text on it
    VSYSCLR_HILITEBACKGROUND = 3, // background of selected items
    VSYSCLR_HILITEFOREGROUND = 4, // text of selected items
    VSYSCLR_SHADOWTEXT = 5,       // titles of shadows (links to other objects)
    VSYSCLR_SHADOWHILITEBGND = 6, // background of a selected shadow's title
    VSYSCLR_SHADOWHILITEFGND = 7, // a selected shadow's title
    VSYSCLR_ICONTEXT = 8,         // titles under icons
    VSYSCLR_TITLEBOTTOM = 9,      // the line under title bars and dividers
    VSYSCLR_DIALOGBACKGROUND = 10,
    VSYSCLR_MENU = 11,
    VSYSCLR_MENUTEXT = 12,
};
// 0xFFFFFFFF for an unknown id.
ULONG VellQuerySysColor(ULONG id);
