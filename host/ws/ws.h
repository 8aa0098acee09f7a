#pragma once
// The whole host window system in one include.
#include "host/ws/container.h"
#include "host/ws/dragdrop.h"
#include "host/ws/frame.h"
#include "host/ws/input.h"
#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/presparam.h"
#include "host/ws/queue.h"
#include "host/ws/types.h"
#include "host/ws/window.h"
