// The recorder and the process-wide stack of installed recorders.
#include "vell/ws/msgbox/recorder.h"

#include <algorithm>

#include "vell/ws/msgbox/presenters.h"

namespace {

// Guards the stack only; what a recorder holds is under its own mutex_.
std::mutex g_stackMutex;
std::vector<VellMsgBoxRecorder*> g_stack; // innermost last

} // namespace

namespace vell::msgbox {

// Returns false with *answer untouched when no recorder is installed, which sends
// VellShowMessageBox on to Qt or standard error.
bool presentToRecorder(const VellMsgBox& box, ULONG* answer) {
    VellMsgBoxRecorder* rec = nullptr;
    {
        std::lock_guard lock(g_stackMutex);
        if (g_stack.empty()) return false;
        rec = g_stack.back();
    }
    // Outside the stack lock, so that an answer function may itself show a box.
    *answer = rec->present(box);
    return true;
}

} // namespace vell::msgbox

VellMsgBoxRecorder::VellMsgBoxRecorder() {
    std::lock_guard lock(g_stackMutex);
    g_stack.push_back(this);
}

VellMsgBoxRecorder::~VellMsgBoxRecorder() {
    std::lock_guard lock(g_stackMutex);
    // Removed by address rather than popped, so recorders may be destroyed in any order; the last
    // one left in the stack takes the next box.
    g_stack.erase(std::remove(g_stack.begin(), g_stack.end(), this), g_stack.end());
}

std::vector<VellRecordedBox> VellMsgBoxRecorder::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

size_t VellMsgBoxRecorder::count() const {
    std::lock_guard lock(mutex_);
    return boxes_.size();
}

void VellMsgBoxRecorder::clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
}

void VellMsgBoxRecorder::answerNext(ULONG answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void VellMsgBoxRecorder::answerWith(std::function<ULONG(const VellRecordedBox&)> fn) {
    std::lock_guard lock(mutex_);
    answerFn_ = std::move(fn);
}

// Locks twice, to choose the answer and to store the record, and runs the answer function in
// between. With NO and YES queued, the first box gets NO, the second YES, and the third goes to
// the function.
ULONG VellMsgBoxRecorder::present(const VellMsgBox& box) {
    VellRecordedBox r;
    r.parent = box.parent;
    r.owner = box.owner;
    r.caption = box.caption ? box.caption : "";
    r.text = box.text ? box.text : "";
    r.id = box.id;
    r.buttons = box.buttons;
    r.icon = box.icon;
    r.defaultButton = box.defaultButton;
    r.modality = box.modality;
    r.movable = box.movable;

    std::function<ULONG(const VellRecordedBox&)> fn;
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (!answers_.empty()) {
            r.answer = answers_.front();
            answers_.pop_front();
            queued = true;
        } else {
            // Copied so that it can run unlocked: mutex_ is not recursive, and the function may
            // call count() or show another box.
            fn = answerFn_;
        }
    }
    if (!queued) r.answer = fn ? fn(r) : vell::msgbox::defaultAnswer(box);
    std::lock_guard lock(mutex_);
    // Stored only once answered: the function does not find its own box in boxes(), and a box it
    // shows itself is recorded first.
    boxes_.push_back(r);
    return r.answer;
}
