// Finding a module's resources through its exported table.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "host/ws/pointer.h"
#include "host/ws/resource.h"
#include "vell/ws/resource/xpm.h"

namespace {

// The program's own table, when it exports one.
void* programTable() {
    // Looked up once, on first use; a missing table is remembered as null too.
    static void* table = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        return self ? dlsym(self, VELL_RESOURCE_EXPORT) : nullptr;
    }();
    return table;
}

const VellResource* findResource(HMODULE module, ULONG type, ULONG id) {
    void* address = nullptr;
    if (!module)
        address = programTable();
    else if (VellQueryProcAddr(module, VELL_RESOURCE_EXPORT, &address) != 0)
        address = nullptr;
    if (!address) return nullptr;
    auto* table = static_cast<const VellResourceTable*>(address);
    // The magic is checked before count or entries are relied on. If two entries share type and
    // id, the first one wins.
    if (table->magic != VELL_RESOURCE_MAGIC) return nullptr;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].type == type && table->entries[i].id == id) return &table->entries[i];
    return nullptr;
}

} // namespace

// Text too long for the buffer is cut: "Hello" with size 4 stores "Hel" and returns 3, the length
// without the terminator. When nothing is found the buffer holds an empty string.
ULONG VellLoadString(HMODULE module, ULONG id, ULONG size, char* buffer) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    const VellResource* r = findResource(module, VELL_RT_STRING, id);
    if (!r || !r->data) return 0;
    size_t n = std::strlen(static_cast<const char*>(r->data));
    if (n >= size) n = size - 1;
    std::memcpy(buffer, r->data, n);
    buffer[n] = '\0';
    return ULONG(n);
}

BOOL VellLoadPointerImage(HMODULE module, ULONG id, VellPointerImage* image) {
    if (!image) return FALSE;
    *image = VellPointerImage{};
    const VellResource* r = findResource(module, VELL_RT_POINTER, id);
    if (!r) return FALSE;
    // For pointer resources, size counts the lines of the XPM array, not bytes. On success the
    // caller owns image->argb and releases it with VellFreePointerImage.
    return VellDecodeXpm(static_cast<const char* const*>(r->data), r->size, image) ? TRUE : FALSE;
}

void VellFreePointerImage(VellPointerImage* image) {
    if (!image) return;
    // Pairs with the malloc in VellDecodeXpm. Clearing the pointer makes a second call harmless.
    std::free(image->argb);
    image->argb = nullptr;
}

HPOINTER VellLoadPointer(HMODULE module, ULONG id) {
    VellPointerImage image;
    if (!VellLoadPointerImage(module, id, &image)) return 0;
    HPOINTER ptr = VellCreatePointer(image.argb, image.cx, image.cy, image.xHot, image.yHot);
    // The decoded pixels live only until VellCreatePointer has returned.
    VellFreePointerImage(&image);
    return ptr;
}

// The result points into the module's own data: it is not to be freed, and it is valid only while
// the module stays loaded.
const VellMenuTemplate* VellLoadMenuTemplate(HMODULE module, ULONG id) {
    const VellResource* r = findResource(module, VELL_RT_MENU, id);
    return r ? static_cast<const VellMenuTemplate*>(r->data) : nullptr;
}

// Borrowed from the module in the same way as a menu template; null when the id has no dialog
// entry.
const VellDialogTemplate* VellLoadDialogTemplate(HMODULE module, ULONG id) {
    const VellResource* r = findResource(module, VELL_RT_DIALOG, id);
    return r ? static_cast<const VellDialogTemplate*>(r->data) : nullptr;
}
