/*
 * Puts the caller's two strings into an otherwise fixed message box request and hands it to the
 * host.
 */
#include "foundation/ex_error_box.h"

#include "host/ws/msgbox.h"

void ExShowErrorBox(const char* caption, const char* text) {
    // Keeps the caller's pointers without copying or null checks; ExListFree, for one, passes a
    // stack buffer.
    VellMsgBox box{.parent = HWND_DESKTOP,
                   .owner = HWND_DESKTOP,
                   .caption = caption,
                   .text = text,
                   .id = 20,
                   .buttons = VELL_MB_OK,
                   .icon = VELL_MB_ICON_INFORMATION,
                   .defaultButton = 1,
                   .modality = VELL_MB_APPLICATION_MODAL,
                   .movable = TRUE};
    VellShowMessageBox(&box);
}
