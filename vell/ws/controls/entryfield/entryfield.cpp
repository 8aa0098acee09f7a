// The entry field: its model (text in the window table, limit, selection) kept by its procedure,
// a QLineEdit peer on a display that reports the user's edits back, and plain editing from VM_CHAR
// where there is no peer.
#include "host/ws/entryfield.h"

#include <QLineEdit>
#include <algorithm>

#include "host/ws/messages.h"
#include "host/ws/pointer.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "vell/ws/controls/owner.h"
#include "vell/ws/controls/registry.h"
#include "vell/ws/peer.h"
#include "vell/ws/table.h"

namespace vell::ws {
namespace {

// The selection runs between anchor, the end that stays put, and cursor, the end that moves;
// either may be the larger. Both count positions in the QString that textOf returns. The text
// itself is not kept here but in the window table.
struct EntryData {
    ULONG limit = VEF_DEFAULTLIMIT;
    int anchor = 0, cursor = 0;
    bool changed = false;
    bool syncing = false; // we are changing the widget ourselves: its signals are not the user's
};

// The pointer sits in window word 0. It is null until VM_CREATE stores it and again once
// VM_DESTROY has cleared it, so the widget's signal handlers test it before use.
EntryData* dataOf(HWND h) {
    return static_cast<EntryData*>(VellQueryWindowPtr(h, 0));
}

// The table holds UTF-8, while the limit and selection count QString units: "é" is two bytes in
// the table but one position here. Lengths must therefore come from this string, not from the
// stored bytes.
QString textOf(HWND h) {
    return QString::fromUtf8(withWindow(h, std::string(), [](Window& w) { return w.text; }));
}

bool isReadOnly(HWND h) {
    return VellQueryWindowStyle(h) & VES_READONLY;
}

// Gives null when the window has no peer or its peer is not a line edit, which callers take as
// "there is no widget to follow".
QLineEdit* editOf(HWND h) {
    return qobject_cast<QLineEdit*>(peerOf(h));
}

// Puts the model's text and selection into the widget without taking its signals for the user's.
void applyModel(QLineEdit* e, HWND h, EntryData& d) {
    // The calls below emit selectionChanged and cursorPositionChanged at once. Without this flag
    // the handlers in followWidget would copy a half-updated widget back over the selection being
    // applied.
    d.syncing = true;
    QString text = textOf(h);
    e->setMaxLength(int(d.limit));
    // Setting an equal text would still drop the widget's undo history and move its cursor.
    // Equality is the usual case after the user's own edit, which storeText sends back through
    // here.
    if (e->text() != text) e->setText(text);
    // A negative length selects backwards and keeps the cursor at the right end: anchor 5 and
    // cursor 2 become setSelection(5, -3), with the cursor at 2.
    if (d.anchor == d.cursor)
        e->setCursorPosition(d.cursor);
    else
        e->setSelection(d.anchor, d.cursor - d.anchor);
    d.syncing = false;
}

void pushToWidget(HWND h, EntryData& d) {
    if (QLineEdit* e = editOf(h)) applyModel(e, h, d);
}

// Each end is limited on its own: with length 5, anchor 3 and cursor 9 become 3 and 5; an empty
// text brings both to 0.
void clampSelection(EntryData& d, int length) {
    d.anchor = std::clamp(d.anchor, 0, length);
    d.cursor = std::clamp(d.cursor, 0, length);
}

// The text changed (from the user or the program): the table holds the new text, the owner hears.
void storeText(HWND h, EntryData& d, const QString& text) {
    // The table must be written first because pushToWidget reads the text back from it, and the
    // selection must fit the new text before it is pushed. The owner is told last, when table,
    // selection, changed flag and widget agree.
    QByteArray utf8 = text.toUtf8();
    withWindow(h, 0, [&](Window& w) {
        w.text.assign(utf8.constData(), size_t(utf8.size()));
        return 0;
    });
    clampSelection(d, int(text.size()));
    d.changed = true;
    pushToWidget(h, d);
    notifyOwner(h, VEN_CHANGE, h);
}

// Replaces the selection with s (the user typed or deleted); refused past the limit.
bool replaceSelection(HWND h, EntryData& d, const QString& s) {
    QString text = textOf(h);
    int first = std::min(d.anchor, d.cursor), end = std::max(d.anchor, d.cursor);
    // The selected part does not count, as it is about to go. With limit 5 and "hello", typing one
    // character over a selection of two gives 5 - 2 + 1 = 4 and fits; with no selection it gives 6
    // and is refused, leaving text and selection as they were.
    if (text.size() - (end - first) + s.size() > qsizetype(d.limit)) {
        notifyOwner(h, VEN_OVERFLOW, h);
        return false;
    }
    text.replace(first, end - first, s);
    // The cursor goes behind the inserted text with nothing selected. This comes before storeText,
    // which pushes the selection to the widget.
    d.anchor = d.cursor = first + int(s.size());
    storeText(h, d, text);
    return true;
}

// Editing without a widget: what a line edit does with the keys it knows. TRUE when the key was
// the field's.
bool editKey(HWND h, EntryData& d, USHORT flags, USHORT ch, USHORT vkey) {
    // Ctrl and Alt combinations are not editing keys here, so onChar passes them to the default
    // procedure.
    if (flags & (VKC_CTRL | VKC_ALT)) return false;
    int length = int(textOf(h).size());
    bool up = flags & VKC_KEYUP;
    // A key that also carries a virtual code counts as a character only if it is the space bar;
    // others, such as Backspace, go to the switch below. Releases and keys on a read-only field
    // are consumed without any change.
    if ((flags & VKC_CHAR) && ch >= 0x20 && !(flags & VKC_VIRTUALKEY && vkey != VVK_SPACE)) {
        if (!up && !isReadOnly(h)) replaceSelection(h, d, QString(QChar(ch)));
        return true;
    }
    if (!(flags & VKC_VIRTUALKEY)) return false;
    switch (vkey) {
    case VVK_BACKSPACE:
    case VVK_DELETE:
        if (up || isReadOnly(h)) return true;
        // With nothing selected, one neighbouring character is selected and then removed like any
        // selection. In "abc" with the cursor at 2, Backspace moves the anchor to 1 and removes
        // "b". At either end of the text there is nothing to remove, but the key is still
        // consumed.
        if (d.anchor == d.cursor) {
            if (vkey == VVK_BACKSPACE && d.cursor > 0) d.anchor = d.cursor - 1;
            else if (vkey == VVK_DELETE && d.cursor < length) d.anchor = d.cursor + 1;
            else return true;
        }
        replaceSelection(h, d, QString());
        return true;
    case VVK_LEFT:
    case VVK_RIGHT:
    case VVK_HOME:
    case VVK_END:
        if (up) return true;
        // Only the cursor moves; the anchor follows unless Shift is held, which is how Shift
        // extends a selection. Left at 0 gives -1, which the clamp brings back to 0.
        d.cursor = vkey == VVK_HOME ? 0 : vkey == VVK_END ? length : d.cursor + (vkey == VVK_LEFT ? -1 : 1);
        d.cursor = std::clamp(d.cursor, 0, length);
        if (!(flags & VKC_SHIFT)) d.anchor = d.cursor;
        pushToWidget(h, d);
        return true;
    default:
        return false;
    }
}

MRESULT onChar(HWND h, EntryData& d, MPARAM mp1, MPARAM mp2) {
    USHORT flags = VellMpLoShort(mp1), ch = VellMpLoShort(mp2), vkey = VellMpHiShort(mp2);
    if (MRESULT r = 0; ownerKey(h, mp1, mp2, r)) return r;
    // A visible widget edits by itself and reports through textEdited, so the key must not go to
    // editKey as well.
    if (QLineEdit* e = editOf(h); e && e->isVisible()) {
        // The widget edits; the limit is the model's, so a refused character is reported here.
        bool typing = (flags & VKC_CHAR) && !(flags & (VKC_KEYUP | VKC_CTRL | VKC_ALT)) && ch >= 0x20;
        // With a selection the typed character replaces it, so a full field does not overflow
        // then.
        if (typing && !e->isReadOnly() && !e->hasSelectedText() && e->text().size() >= qsizetype(d.limit))
            notifyOwner(h, VEN_OVERFLOW, h);
        return FALSE;
    }
    if (editKey(h, d, flags, ch, vkey)) return TRUE;
    return VellDefWindowProc(h, VM_CHAR, mp1, mp2);
}

MRESULT entryProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    EntryData* d = dataOf(h);
    if (msg == VM_CREATE) {
        auto* cdata = reinterpret_cast<const VellEntryFieldCData*>(mp1);
        d = new EntryData;
        // A limit outside 1 to VEF_MAXLIMIT is ignored and the default stays.
        if (cdata && cdata->limit >= 1 && cdata->limit <= VEF_MAXLIMIT) d->limit = cdata->limit;
        VellSetWindowPtr(h, 0, d);
        QString text = textOf(h);
        // An initial text over the limit is cut through storeText, which sets the changed flag;
        // the flag is cleared below so that a new field starts as unchanged.
        if (text.size() > qsizetype(d->limit)) storeText(h, *d, text.left(d->limit));
        if (cdata) d->anchor = int(cdata->selStart), d->cursor = int(cdata->selEnd);
        clampSelection(*d, int(textOf(h).size()));
        d->changed = false;
        return FALSE;
    }
    if (!d) return VellDefWindowProc(h, msg, mp1, mp2);
    switch (msg) {
    case VM_DESTROY:
        // The word is cleared before the delete, so a later dataOf finds null and not a freed
        // pointer.
        VellSetWindowPtr(h, 0, nullptr);
        delete d;
        return 0;
    case VM_SETTEXT: {
        QString text = QString::fromUtf8(reinterpret_cast<const char*>(mp1));
        if (text.size() > qsizetype(d->limit)) {
            text.truncate(d->limit);
            notifyOwner(h, VEN_OVERFLOW, h);
        }
        // The new text starts with the cursor at 0 and nothing selected. A text that was too long
        // is stored cut, after VEN_OVERFLOW, and the answer is still TRUE.
        d->anchor = d->cursor = 0;
        storeText(h, *d, text);
        return TRUE;
    }
    case VEM_SETTEXTLIMIT: {
        if (mp1 < 1 || mp1 > VEF_MAXLIMIT) return FALSE;
        d->limit = ULONG(mp1);
        QString text = textOf(h);
        // Lowering the limit to 3 turns "hello" into "hel" and sends VEN_CHANGE. If the text fits,
        // only the widget's maximum length needs to follow.
        if (text.size() > qsizetype(d->limit))
            storeText(h, *d, text.left(d->limit));
        else
            pushToWidget(h, *d);
        return TRUE;
    }
    case VEM_QUERYTEXTLIMIT:
        return d->limit;
    case VEM_QUERYTEXTLENGTH:
        return VellQueryWindowTextLength(h);
    case VEM_SETSEL:
        // The low word is the anchor and the high word the cursor, so 5 and 2 select backwards.
        // Values past the end are clamped to it.
        d->anchor = VellMpLoShort(mp1), d->cursor = VellMpHiShort(mp1);
        clampSelection(*d, int(textOf(h).size()));
        pushToWidget(h, *d);
        return TRUE;
    case VEM_QUERYSEL:
        // The ends come back in ascending order, so the direction of the selection is not
        // reported.
        return VellMpFromShorts(USHORT(std::min(d->anchor, d->cursor)), USHORT(std::max(d->anchor, d->cursor)));
    case VEM_SETREADONLY: {
        BOOL was = isReadOnly(h);
        // The style bit is what editKey checks, and the widget has its own flag, so both are set.
        // The answer is the state before the change.
        VellSetWindowBits(h, mp1 ? VES_READONLY : 0, VES_READONLY);
        if (QLineEdit* e = editOf(h)) e->setReadOnly(mp1 != 0);
        return was;
    }
    case VEM_QUERYCHANGED:
        // Asking also clears the flag: a second query gives false until storeText runs again.
        return std::exchange(d->changed, false);
    case VM_SETFOCUS:
        if (mp2 && (VellQueryWindowStyle(h) & VES_AUTOSELECT)) {
            d->anchor = 0, d->cursor = int(textOf(h).size());
            pushToWidget(h, *d);
        }
        notifyOwner(h, mp2 ? VEN_SETFOCUS : VEN_KILLFOCUS, h);
        return 0;
    case VM_CHAR:
        return onChar(h, *d, mp1, mp2);
    default:
        return VellDefWindowProc(h, msg, mp1, mp2);
    }
}

// The user's edits in the widget become the model's.
void followWidget(HWND h, QLineEdit* e) {
    // Qt emits textEdited for the user's edits but not for setText. The handlers capture the
    // window handle and look the data up on each call, because a captured EntryData pointer could
    // dangle after VM_DESTROY.
    QObject::connect(e, &QLineEdit::textEdited, e, [h](const QString& text) {
        EntryData* d = VellIsWindow(h) ? dataOf(h) : nullptr;
        if (!d || d->syncing) return;
        QLineEdit* e = editOf(h);
        d->cursor = d->anchor = e ? e->cursorPosition() : int(text.size());
        storeText(h, *d, text);
    });
    QObject::connect(e, &QLineEdit::selectionChanged, e, [h] {
        EntryData* d = VellIsWindow(h) ? dataOf(h) : nullptr;
        QLineEdit* e = editOf(h);
        if (!d || d->syncing || !e) return;
        d->cursor = e->cursorPosition();
        // Qt reports the selection as start and end in ascending order, so the anchor is whichever
        // end the cursor is not at: for 2 to 5 with the cursor at 2, it is 5.
        if (e->hasSelectedText())
            d->anchor = d->cursor == e->selectionStart() ? e->selectionEnd() : e->selectionStart();
        else
            d->anchor = d->cursor;
    });
    QObject::connect(e, &QLineEdit::cursorPositionChanged, e, [h](int, int now) {
        EntryData* d = VellIsWindow(h) ? dataOf(h) : nullptr;
        QLineEdit* e = editOf(h);
        // While text is selected, the selectionChanged handler sets both ends; collapsing them
        // here would lose the selection.
        if (!d || d->syncing || !e || e->hasSelectedText()) return;
        d->anchor = d->cursor = now;
    });
}

void registerEntryField() {
    VellRegisterClass(VC_ENTRYFIELD, entryProc, VCS_PUBLIC, sizeof(void*));
    registerPeerFactory(VC_ENTRYFIELD, [](HWND h, QWidget* parent) -> QWidget* {
        auto* e = new QLineEdit(parent);
        ULONG style = VellQueryWindowStyle(h);
        e->setFrame(style & VES_MARGIN);
        e->setReadOnly(style & VES_READONLY);
        // The window may have text and a selection before its widget exists. They are applied
        // before followWidget connects the signals.
        if (EntryData* d = dataOf(h)) applyModel(e, h, *d);
        followWidget(h, e);
        return e;
    });
}

const bool registered = controls::addBuiltinClass(registerEntryField);

} // namespace

} // namespace vell::ws
