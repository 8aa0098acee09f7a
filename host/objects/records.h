#pragma once
// Host object records: the record a container shows for an object of the shell. The object model
// makes them (title and icon come from the object and its class); the window system only shows
// them, and asks the object model about them through the hook of vell/ws/object_hook.h.
#include "host/types.h"
#include "host/ws/container.h"

// The record of a host object (made on first use, one per object for the life of the process, text
// the object's title). It may be inserted into any number of containers; never free it with
// VCM_FREERECORD. NULL when there is no such object.
VellRecordCore* VellQueryObjectRecord(HOBJECT object);
// The records of count objects at once (one lock, one look at the profile's home): records[i] is
// the record of objects[i], or NULL when there is no such object. Result: how many were found.
ULONG VellQueryObjectRecords(const HOBJECT* objects, ULONG count, VellRecordCore** records);
// The record-owner query: the object a record stands for, or 0 for records of other kinds.
HOBJECT VellQueryRecordObject(const VellRecordCore* record);
// The same for count records at once (one lock): objects[i] is the object of records[i], or 0.
// Result: how many records were of an object.
ULONG VellQueryRecordObjects(VellRecordCore* const* records, ULONG count, HOBJECT* objects);
// Reads the object's title into its record again (after a rename); on the GUI thread, then
// VCM_INVALIDATERECORD in the containers that show it. FALSE when the object has no record.
BOOL VellRefreshObjectRecord(HOBJECT object);
