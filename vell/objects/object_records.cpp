// Host object records (host/objects/records.h): one record per object of the host shell for the
// life of the process, with the object's title and its class's icon, shared by every container that
// shows the object; and the answers about them the window system asks for (vell/ws/object_hook.h).
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/objects/objects.h"
#include "host/sys/profile.h"
#include "host/ws/container.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/resource.h"
#include "vell/ws/controls/container/pointer_map.h"
#include "vell/ws/object_hook.h"
#include "vell/ws/pointers.h"
#include "vell/ws/table.h"

namespace {

struct ObjectRecord {
    VellRecordCore core; // first: the record pointer is the entry's pointer
    HOBJECT object;
    std::string title;
};

std::mutex g_m;
std::unordered_map<HOBJECT, std::unique_ptr<ObjectRecord>> g_records;
vell::ws::cnr::PointerMap<HOBJECT> g_owners; // record -> its object: closing a view asks it for every record
std::unordered_map<std::string, HPOINTER> g_icons;       // by icon source, made once
std::unordered_map<std::string, std::string> g_themeNames; // by MIME type: its theme icon, or ""
// Handles name objects of one profile. Records made for another home (a process that started the
// object model on a second VELL_HOME, as test programs do) are retired, never freed: a container
// may still hold them.
std::string g_home;
std::vector<std::unique_ptr<ObjectRecord>> g_retired;
// The object model's start the home was last checked for: a look-up (a fill makes one per member)
// asks for the home, which touches the disk, only after the model started again.
ULONG g_homeCheckedAt = ~ULONG(0);

// Under g_m.
void retireRecordsOfAnotherHome() {
    ULONG starts = VellObjectModelStarts();
    if (starts == g_homeCheckedAt) return;
    g_homeCheckedAt = starts;
    const char* home = VellHomeDir();
    if (!home || g_home == home) return;
    g_home = home;
    for (auto& entry : g_records) g_retired.push_back(std::move(entry.second));
    g_records.clear();
}

HPOINTER pointerFromImage(const QImage& source) {
    if (source.isNull()) return 0;
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> argb(size_t(img.width()) * size_t(img.height()));
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(&argb[size_t(y) * size_t(img.width())], img.constScanLine(y), size_t(img.width()) * 4);
    return VellCreatePointer(argb.data(), ULONG(img.width()), ULONG(img.height()), 0, 0);
}

// Without a desktop session Qt knows no icon theme (or only the bare fallback); take the
// freedesktop theme that is installed with the shell.
void chooseIconTheme() {
    static std::once_flag once;
    std::call_once(once, [] {
        QString name = QIcon::themeName();
        if (!name.isEmpty() && name != "hicolor" && QIcon::hasThemeIcon("folder")) return;
        for (const char* theme : {"Adwaita", "breeze", "Tango"}) {
            QIcon::setThemeName(theme);
            if (QIcon::hasThemeIcon("folder")) return;
        }
    });
}

// A data file of the host's own class shows the icon of its MIME type from the icon theme; a
// shadow shows its original's icon.
// The theme is asked once per MIME type, not once per file: a folder of 10,000 text files has one
// icon.
bool themedByType(VellObject* obj, VellIconInfo* info) {
    auto* file = dynamic_cast<VellDataFile*>(obj);
    if (!file || std::strcmp(obj->vellGetClassName(), "VellDataFile") != 0) return false;
    // By name first: a data file is a regular file, and the name alone spares a stat of every file
    // of a large folder. The contents decide only when the name says nothing.
    QString path = QString::fromStdString(file->vellQueryPath());
    QMimeDatabase db;
    QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isDefault()) type = db.mimeTypeForFile(path);
    std::string typeName = type.name().toStdString(), themed;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(g_m);
        auto it = g_themeNames.find(typeName);
        if (it != g_themeNames.end()) known = true, themed = it->second;
    }
    if (!known) {
        for (const QString& name : {type.iconName(), type.genericIconName()})
            if (QIcon::hasThemeIcon(name)) {
                themed = name.toStdString();
                break;
            }
        std::lock_guard<std::mutex> lock(g_m);
        g_themeNames[typeName] = themed;
    }
    if (themed.empty()) return false;
    std::snprintf(info->name, sizeof info->name, "%s", themed.c_str());
    info->format = VELL_ICON_THEME;
    return true;
}

// The icon of an object, as its class describes it.
HPOINTER iconOf(VellObject* obj, int depth = 0) {
    if (auto* shadow = dynamic_cast<VellShadow*>(obj); shadow && depth < 4)
        if (VellObject* original = shadow->vellQueryShadowedObject()) return iconOf(original, depth + 1);
    chooseIconTheme();
    VellIconInfo info{};
    info.cb = sizeof info;
    if (!themedByType(obj, &info)) obj->vellGetClass()->vellclsQueryIconData(&info);
    std::string key = std::to_string(info.format) + ":" + info.name + ":" + std::to_string(info.resId) + ":" +
                      std::to_string(uintptr_t(info.module));
    {
        std::lock_guard<std::mutex> lock(g_m);
        auto it = g_icons.find(key);
        if (it != g_icons.end()) return it->second;
    }
    HPOINTER icon = 0;
    switch (info.format) {
    case VELL_ICON_RESOURCE:
        icon = VellLoadPointer(info.module, info.resId);
        break;
    case VELL_ICON_FILE:
        icon = pointerFromImage(QImage(QString::fromUtf8(info.name)));
        break;
    case VELL_ICON_THEME: {
        // A name the theme lacks (or has only in a format Qt cannot read here) shows the generic
        // icon of a program rather than nothing.
        for (const char* name : {static_cast<const char*>(info.name), "application-x-executable"}) {
            QImage image = QIcon::fromTheme(QString::fromUtf8(name)).pixmap(64, 64).toImage();
            if (image.isNull()) continue;
            icon = pointerFromImage(image);
            if (icon) vell::ws::setPointerThemeIcon(icon, name);
            break;
        }
        break;
    }
    default:
        break;
    }
    std::lock_guard<std::mutex> lock(g_m);
    g_icons[key] = icon;
    return icon;
}

} // namespace

namespace {

// Makes the record of an object that has none yet (outside the lock: the title and icon ask the
// object and the icon theme).
VellRecordCore* makeRecord(HOBJECT object) {
    VellObject* obj = object ? VellQueryObject(object) : nullptr;
    if (!obj) return nullptr;
    auto rec = std::make_unique<ObjectRecord>();
    rec->core.cb = sizeof(VellRecordCore);
    rec->object = object;
    rec->title = obj->vellQueryTitle();
    rec->core.pszIcon = rec->title.c_str();
    rec->core.hptrIcon = iconOf(obj);
    std::lock_guard<std::mutex> lock(g_m);
    auto [it, fresh] = g_records.emplace(object, std::move(rec));
    if (fresh) g_owners.insert(&it->second->core, object);
    return &it->second->core;
}

} // namespace

VellRecordCore* VellQueryObjectRecord(HOBJECT object) {
    VellRecordCore* rec = nullptr;
    VellQueryObjectRecords(&object, 1, &rec);
    if (!rec) vell::ws::setWsError(VWSERR_NOT_FOUND);
    return rec;
}

ULONG VellQueryObjectRecords(const HOBJECT* objects, ULONG count, VellRecordCore** records) {
    if (!objects || !records) return 0;
    std::vector<ULONG> missing;
    {
        // One look at the home and one lock for the whole batch.
        std::lock_guard<std::mutex> lock(g_m);
        retireRecordsOfAnotherHome();
        for (ULONG i = 0; i < count; ++i) {
            auto it = g_records.find(objects[i]);
            records[i] = it != g_records.end() ? &it->second->core : nullptr;
            if (!records[i]) missing.push_back(i);
        }
    }
    ULONG found = count - ULONG(missing.size());
    for (ULONG i : missing)
        if ((records[i] = makeRecord(objects[i]))) ++found;
    return found;
}

HOBJECT VellQueryRecordObject(const VellRecordCore* record) {
    std::lock_guard<std::mutex> lock(g_m);
    const HOBJECT* owner = g_owners.find(record);
    return owner ? *owner : 0;
}

ULONG VellQueryRecordObjects(VellRecordCore* const* records, ULONG count, HOBJECT* objects) {
    if (!records || !objects) return 0;
    ULONG found = 0;
    std::lock_guard<std::mutex> lock(g_m);
    for (ULONG i = 0; i < count; ++i) {
        const HOBJECT* owner = g_owners.find(records[i]);
        objects[i] = owner ? *owner : 0;
        if (objects[i]) ++found;
    }
    return found;
}

BOOL VellRefreshObjectRecord(HOBJECT object) {
    VellObject* obj = VellQueryObject(object);
    ObjectRecord* rec = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_m);
        auto it = g_records.find(object);
        if (it != g_records.end()) rec = it->second.get();
    }
    if (!obj || !rec) return FALSE;
    // Containers read the text while painting on the GUI thread; the title is replaced there.
    std::string title = obj->vellQueryTitle();
    if (title == rec->title) return TRUE;
    rec->title = title;
    rec->core.pszIcon = rec->title.c_str();
    return TRUE;
}

namespace {

std::string shadowText(const VellRecordCore* record) {
    HOBJECT h = VellQueryRecordObject(record);
    auto* shadow = h ? dynamic_cast<VellShadow*>(VellQueryObject(h)) : nullptr;
    VellObject* original = shadow ? shadow->vellQueryShadowedObject() : nullptr;
    return original ? "shadow of " + original->vellQueryTitle() : std::string();
}

std::string filePath(const VellRecordCore* record) {
    HOBJECT h = VellQueryRecordObject(record);
    auto* fs = dynamic_cast<VellFileSystem*>(h ? VellQueryObject(h) : nullptr);
    return fs ? fs->vellQueryPath() : std::string();
}

VellRecordCore* recordOfFile(const char* path) {
    HOBJECT h = VellQueryObjectHandle(path);
    return h ? VellQueryObjectRecord(h) : nullptr;
}

const vell::ws::ObjectRecordHook g_hook{shadowText, filePath, recordOfFile};
// Registered as the library loads: the window system may ask before the object model starts, and
// every answer above is "none" until it has.
[[maybe_unused]] const bool g_registered = (vell::ws::registerObjectRecordHook(&g_hook), true);

} // namespace
