#pragma once
// Resources of a module: string tables, pointers (icons) and menu templates.
//
// Convention: a module publishes its resources by exporting one table with C linkage under the
// name VELL_RESOURCE_EXPORT ("VellModuleResources"):
//
//   extern "C" const VellResourceTable VellModuleResources = {VELL_RESOURCE_MAGIC, count, entries};
//
// Each entry names a type and an id. The loader finds the table with VellQueryProcAddr, so a
// module without one simply has no resources. The data of an entry, by type:
//   VELL_RT_STRING   a zero-terminated text;
//   VELL_RT_POINTER  an image in XPM form: the array of XPM lines, as an .xpm file declares it
//                    (header "width height colours chars-per-pixel [xHot yHot]", then the colour
//                    lines with "c #RRGGBB" or "c None", then the rows); size = number of lines;
//   VELL_RT_MENU     a VellMenuTemplate;
//   VELL_RT_DIALOG   a VellDialogTemplate.
//
// A program's own resources are found the same way in the program itself (it exports the table:
// CMake's ENABLE_EXPORTS); the loaders take a NULL module for them.
//
// The sources of a module's resources are readable text files compiled into the table by
// resources/make_resources.cmake (vell_add_resources() in cmake/VellResources.cmake).
#include "host/sys/module.h"
#include "host/ws/types.h"

#define VELL_RESOURCE_EXPORT "VellModuleResources"
constexpr ULONG VELL_RESOURCE_MAGIC = 0x52534C56; // "VLSR"

enum : ULONG {
    VELL_RT_STRING = 1,
    VELL_RT_POINTER = 2,
    VELL_RT_MENU = 3,
    VELL_RT_DIALOG = 4,
};

struct VellResource {
    ULONG type;
    ULONG id;
    const void* data;
    ULONG size;
};

struct VellResourceTable {
    ULONG magic;
    ULONG count;
    const VellResource* entries;
};

// One item of a menu template. Items are listed depth first: a submenu's items follow the item
// that carries it, one level deeper.
enum : ULONG {
    VELL_MIS_TEXT = 0x0000,
    VELL_MIS_SUBMENU = 0x0001,   // the item carries the items of the next level that follow it
    VELL_MIS_SEPARATOR = 0x0002,
};
struct VellMenuTemplateItem {
    ULONG level; // 0 = the menu itself
    ULONG id;
    ULONG style; // VELL_MIS_*
    const char* text; // '~' marks the mnemonic; "" for separators and placeholders
    ULONG attribute;  // VMIA_CHECKED, VMIA_DISABLED (host/ws/menu.h)
};
struct VellMenuTemplate {
    ULONG id;
    ULONG count;
    const VellMenuTemplateItem* items;
};

// One control of a dialog template. Positions and sizes are in dialog units (VellMapDlgPoints),
// measured from the bottom left corner of the dialog's inside with y upwards, as templates are
// written.
struct VellDialogItem {
    const char* className; // VC_STATIC, VC_ENTRYFIELD, VC_BUTTON, ...
    const char* text;
    ULONG id;    // 0xFFFF for controls nobody addresses
    ULONG style; // window style: VWS_* and the class's own bits
    LONG x, y, cx, cy;
    ULONG data; // VC_ENTRYFIELD: the text limit (0 = the default)
};
struct VellDialogTemplate {
    ULONG id;
    const char* title;
    ULONG flags;       // VFCF_TITLEBAR, VFCF_SYSMENU, VFCF_BORDER (host/ws/frame.h)
    LONG x, y, cx, cy; // the inside of the dialog, in dialog units from the bottom left of the screen
    ULONG count;
    const VellDialogItem* items;
};

// Copies string resource id of the module into buffer (cut to size, always terminated when size is
// not 0). Returns the number of characters copied, 0 when the module has no such string (the buffer
// then holds an empty text).
ULONG VellLoadString(HMODULE module, ULONG id, ULONG size, char* buffer);

// A pointer resource decoded into pixels: cx * cy values 0xAARRGGBB, row by row from the top.
struct VellPointerImage {
    ULONG cx;
    ULONG cy;
    ULONG xHot;
    ULONG yHot;
    uint32_t* argb; // owned by the caller: free it with VellFreePointerImage
};
// FALSE when the module has no such pointer or its image cannot be decoded.
BOOL VellLoadPointerImage(HMODULE module, ULONG id, VellPointerImage* image);
void VellFreePointerImage(VellPointerImage* image);
// The pointer resource as a pointer of the window system (destroy it with VellDestroyPointer);
// 0 when it is missing.
HPOINTER VellLoadPointer(HMODULE module, ULONG id);

// The menu template with that id, or NULL. The template lives as long as the module is loaded.
const VellMenuTemplate* VellLoadMenuTemplate(HMODULE module, ULONG id);
// The dialog template with that id, or NULL; as long-lived as the module.
const VellDialogTemplate* VellLoadDialogTemplate(HMODULE module, ULONG id);
