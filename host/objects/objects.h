#pragma once
// Everything of the object model in one include.
#include "host/objects/abstract.h"
#include "host/objects/class.h"
#include "host/objects/classes.h"
#include "host/objects/filesystem.h"
#include "host/objects/model.h"
#include "host/objects/object.h"
#include "host/objects/records.h"
#include "host/objects/setup.h"
