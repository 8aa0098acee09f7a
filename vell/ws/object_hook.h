#pragma once
// What the window system asks the object model about the records of host objects
// (host/objects/records.h). The window system lies below the object model and never calls it: the
// object model registers these answers (vell/objects/object_records.cpp), and until it has, every
// answer is "none".
#include <string>

#include "host/ws/container.h"

namespace vell::ws {

struct ObjectRecordHook {
    // "shadow of <the original's title>" for the record of a shadow; "" for any other record.
    std::string (*shadowText)(const VellRecordCore* record);
    // The path of the file or folder a record stands for; "" for records of anything else.
    std::string (*filePath)(const VellRecordCore* record);
    // The record of the file or folder at an absolute path (made on first use); NULL when there is
    // no such object.
    VellRecordCore* (*recordOfFile)(const char* path);
};

// hook: lives for the process.
void registerObjectRecordHook(const ObjectRecordHook* hook);

std::string recordShadowText(const VellRecordCore* record);
std::string recordFilePath(const VellRecordCore* record);
VellRecordCore* fileRecord(const char* path);

} // namespace vell::ws
