#pragma once
// The recorder of the message-box service, for tests. While one is alive, every box of the process
// (from any thread) goes to the most recently installed recorder instead of the screen: it keeps a
// copy and answers with the next queued answer, the answer function, or else the default button.
//
//   VellMsgBoxRecorder rec;
//   rec.answerNext(VELL_MBID_NO);
//   ...code that shows boxes...
//   EXPECT_EQ(rec.boxes()[0].caption, "Invalid List");
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/ws/msgbox.h"

struct VellRecordedBox {
    HWND parent = 0;
    HWND owner = 0;
    std::string caption;
    std::string text;
    ULONG id = 0;
    VellMbButtons buttons = VELL_MB_OK;
    VellMbIcon icon = VELL_MB_ICON_NONE;
    ULONG defaultButton = 1;
    VellMbModality modality = VELL_MB_APPLICATION_MODAL;
    BOOL movable = TRUE;
    ULONG answer = VELL_MBID_ERROR; // what the recorder answered
};

class VellMsgBoxRecorder {
public:
    VellMsgBoxRecorder();
    ~VellMsgBoxRecorder();
    VellMsgBoxRecorder(const VellMsgBoxRecorder&) = delete;
    VellMsgBoxRecorder& operator=(const VellMsgBoxRecorder&) = delete;

    // A copy of the boxes seen so far, oldest first.
    std::vector<VellRecordedBox> boxes() const;
    size_t count() const;
    void clear();

    // Answers for the coming boxes, used in order; once they are used up, the answer function
    // decides, and without one the default button.
    void answerNext(ULONG answer);
    void answerWith(std::function<ULONG(const VellRecordedBox&)> fn);

    // Called by the service with a checked box.
    ULONG present(const VellMsgBox& box);

private:
    mutable std::mutex mutex_;
    std::vector<VellRecordedBox> boxes_;
    std::deque<ULONG> answers_;
    std::function<ULONG(const VellRecordedBox&)> answerFn_;
};
