#pragma once
// What a VM_PAINT's presentation space is: the painter of the peer being painted.
#include "host/ws/types.h"

class QPainter;
class QWidget;

struct VellPs {
    QPainter* painter;
    QWidget* widget;
    HWND hwnd;
};
