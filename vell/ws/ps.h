#pragma once
// What a presentation space is: the painter of the peer being painted (VM_PAINT), or, for one made
// by VellGetPs, no painter: its figures go to the window's overlay (ps_overlay.h). The state the
// drawing calls set travels with it.
#include "host/ws/types.h"

class QPainter;
class QWidget;

struct VellPs {
    QPainter* painter;
    QWidget* widget;
    HWND hwnd;
    bool rgb = false;       // colours are 0x00RRGGBB, else VCLR_* indexes
    LONG color = 0;         // foreground (VCLR_BLACK)
    LONG back = 1;          // background (VCLR_WHITE)
    ULONG mix = 1;          // VFM_OVERPAINT
    ULONG lineType = 1;     // VLT_SOLID
    bool outsidePaint = false; // made by VellGetPs
};
