#pragma once
// The entry field (class VC_ENTRYFIELD): one line of editable text. Its text is the window text
// (VM_SETTEXT sets it, VellQueryWindowText reads it); everything else is a message through its
// procedure chain, so a subclass can intercept any of it. On a display its peer is a QLineEdit; the
// host's model (text, limit, selection) stays the single source of truth either way, and headless
// the procedure edits the text itself from VM_CHAR.
//
// Positions and the limit count characters; lengths of the text count the bytes of its UTF-8 form
// (what a buffer for VellQueryWindowText needs, without the terminating zero).
//
// Messages 0x0200-0x021F (of the 0x0200-0x02FF range of buttons, static texts and entry fields).
#include "host/ws/types.h"

// Class styles (the low 16 bits of the window style).
enum : ULONG {
    VES_MARGIN = 0x0001,   // a sunken border around the text
    VES_READONLY = 0x0002, // the user cannot change the text (the program still can)
    VES_AUTOSELECT = 0x0004, // gaining the focus selects the whole text
};

// Creation data (VellCreateWindow's createData; NULL = the defaults).
struct VellEntryFieldCData {
    ULONG cb;       // sizeof(VellEntryFieldCData)
    ULONG limit;    // text limit in characters, 1..VEF_MAXLIMIT (0 = VEF_DEFAULTLIMIT)
    ULONG selStart; // initial selection, as for VEM_SETSEL
    ULONG selEnd;
};

constexpr ULONG VEF_DEFAULTLIMIT = 32767;
constexpr ULONG VEF_MAXLIMIT = 32767;

enum : ULONG {
    // Sets the text limit. mp1: the limit in characters (1..VEF_MAXLIMIT). A longer text is cut
    // to it (and the owner hears VEN_CHANGE). Result: TRUE; FALSE for a limit out of range.
    VEM_SETTEXTLIMIT = 0x0200,
    // mp1, mp2: 0. Result: the text limit.
    VEM_QUERYTEXTLIMIT = 0x0201,
    // mp1, mp2: 0. Result: the length of the text in bytes (UTF-8, without terminator).
    VEM_QUERYTEXTLENGTH = 0x0202,
    // Selects text. mp1: low short = anchor, high short = cursor (character positions; the
    // selection runs between them, the cursor stands at the second; equal = no selection, a
    // position past the end means the end). VellMpFromShorts(0, 0xFFFF) selects everything.
    // Result: TRUE.
    VEM_SETSEL = 0x0203,
    // mp1, mp2: 0. Result: VellMpFromShorts(first, end) of the selection (first <= end; equal when
    // nothing is selected, both at the cursor).
    VEM_QUERYSEL = 0x0204,
    // mp1: TRUE makes the field read-only, FALSE editable. Result: the previous state.
    VEM_SETREADONLY = 0x0205,
    // mp1, mp2: 0. Result: TRUE when the text changed since the last VEM_QUERYCHANGED (or since
    // creation); the query clears the mark.
    VEM_QUERYCHANGED = 0x0206,
};

// Notification codes (high short of mp1 of VM_CONTROL to the owner; mp2: the entry field window).
enum : USHORT {
    VEN_SETFOCUS = 1,  // the field gained the input focus
    VEN_KILLFOCUS = 2, // the field lost it
    VEN_CHANGE = 3,    // the text changed (by the user or the program)
    VEN_OVERFLOW = 4,  // a character was refused or a text cut: the limit was reached
};
