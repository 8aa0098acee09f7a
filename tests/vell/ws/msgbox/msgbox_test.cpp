// The message-box service: checking, recording, answering, and the headless presenter.
#include <gtest/gtest.h>

#include <thread>

#include "host/ws/msgbox.h"
#include "vell/ws/msgbox/recorder.h"

namespace {

// Exercises the message-box call without showing anything: a live recorder takes each valid box,
// notes its fields and supplies the answer. An answer queued on the recorder is used first; with
// none queued and no function set, the box's default button is the answer. Boxes with values out
// of range are refused before a recorder sees them. With no recorder alive and no display, the box
// is written to standard error instead.
TEST(MsgBox, RecorderSeesEveryFieldAndAnswersInOrder) {
    VellMsgBoxRecorder rec;
    // Serves one box only, which is why the second call below falls back to the default button.
    rec.answerNext(VELL_MBID_NO);
    VellMsgBox box{.parent = HWND_DESKTOP,
                   .owner = 77,
                   .caption = "Vantrel - Installation",
                   .text = "About to uninstall.",
                   .id = 0,
                   .buttons = VELL_MB_YES_NO,
                   .icon = VELL_MB_ICON_WARNING,
                   .defaultButton = 2,
                   .modality = VELL_MB_SYSTEM_MODAL,
                   .movable = FALSE};
    EXPECT_EQ(VellShowMessageBox(&box), VELL_MBID_NO);
    EXPECT_EQ(VellShowMessageBox(&box), VELL_MBID_NO) << "queue used up: the default button (2 = No)";
    // From here the function decides, and it returns Yes, unlike the default No, so the third
    // answer can only come from it.
    rec.answerWith([](const VellRecordedBox& b) { return b.text == "About to uninstall." ? VELL_MBID_YES : VELL_MBID_NO; });
    EXPECT_EQ(VellShowMessageBox(&box), VELL_MBID_YES);

    auto boxes = rec.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    const VellRecordedBox& b = boxes[0];
    EXPECT_EQ(b.parent, HWND_DESKTOP);
    // The owner is passed through as a plain number; no window 77 is made here.
    EXPECT_EQ(b.owner, 77u);
    EXPECT_EQ(b.caption, "Vantrel - Installation");
    EXPECT_EQ(b.text, "About to uninstall.");
    EXPECT_EQ(b.id, 0u);
    EXPECT_EQ(b.buttons, VELL_MB_YES_NO);
    EXPECT_EQ(b.icon, VELL_MB_ICON_WARNING);
    EXPECT_EQ(b.defaultButton, 2u);
    EXPECT_EQ(b.modality, VELL_MB_SYSTEM_MODAL);
    EXPECT_FALSE(b.movable);
    // The answer given is kept with the box, here the one chosen by the function.
    EXPECT_EQ(boxes[2].answer, VELL_MBID_YES);
}

// defaultButton is a position counted from 1 within the set: 3 in Yes, No, Cancel means Cancel.
TEST(MsgBox, DefaultAnswerIsTheDefaultButtonOfTheSet) {
    struct Case {
        VellMbButtons buttons;
        ULONG defaultButton;
        ULONG answer;
    } cases[] = {
        {VELL_MB_OK, 1, VELL_MBID_OK},
        {VELL_MB_OK_CANCEL, 2, VELL_MBID_CANCEL},
        {VELL_MB_YES_NO, 1, VELL_MBID_YES},
        {VELL_MB_YES_NO_CANCEL, 3, VELL_MBID_CANCEL},
        {VELL_MB_RETRY_CANCEL, 1, VELL_MBID_RETRY},
        {VELL_MB_ABORT_RETRY_IGNORE, 3, VELL_MBID_IGNORE},
        {VELL_MB_CANCEL, 1, VELL_MBID_CANCEL},
        {VELL_MB_ENTER, 1, VELL_MBID_ENTER},
        {VELL_MB_ENTER_CANCEL, 2, VELL_MBID_CANCEL},
    };
    VellMsgBoxRecorder rec;
    for (const Case& c : cases) {
        VellMsgBox box{.caption = "c", .text = "t", .buttons = c.buttons, .defaultButton = c.defaultButton};
        EXPECT_EQ(VellShowMessageBox(&box), c.answer) << "buttons " << c.buttons;
    }
}

// Each case spoils one rule and leaves unnamed fields at the defaults of VellMsgBox. Yes/No has
// two buttons, so a default of 3 is out of range.
TEST(MsgBox, BoxThatCannotBeShownIsAnErrorAndNobodySeesIt) {
    struct Case {
        const char* what;
        VellMsgBox box;
    } cases[] = {
        {"unknown buttons", {.buttons = VellMbButtons(0)}},
        {"unknown icon", {.icon = VellMbIcon(9)}},
        {"default button 0", {.defaultButton = 0}},
        {"default button beyond the set", {.buttons = VELL_MB_YES_NO, .defaultButton = 3}},
        {"unknown modality", {.modality = VellMbModality(5)}},
    };
    // Must be alive before the calls, or a count of 0 would prove nothing.
    VellMsgBoxRecorder rec;
    EXPECT_EQ(VellShowMessageBox(nullptr), VELL_MBID_ERROR);
    for (const Case& c : cases) EXPECT_EQ(VellShowMessageBox(&c.box), VELL_MBID_ERROR) << c.what;
    EXPECT_EQ(rec.count(), 0u);
}

TEST(MsgBox, NullTextsCountAsEmpty) {
    VellMsgBoxRecorder rec;
    VellMsgBox box{.caption = nullptr, .text = nullptr};
    // A null text is not an error, unlike a null box; the recorder stores it as an empty string.
    EXPECT_EQ(VellShowMessageBox(&box), VELL_MBID_OK);
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.boxes()[0].caption, "");
}

TEST(MsgBox, InnermostRecorderGetsTheBoxesFromAnyThread) {
    VellMsgBoxRecorder outer;
    VellMsgBox box{.caption = "from a thread", .text = "t"};
    {
        VellMsgBoxRecorder inner;
        // Joined at once, so the box has been answered before the counts are read.
        std::thread([&] { VellShowMessageBox(&box); }).join();
        EXPECT_EQ(inner.count(), 1u);
        EXPECT_EQ(outer.count(), 0u);
    }
    // The inner recorder ended with its block, so boxes go to the outer one again.
    VellShowMessageBox(&box);
    EXPECT_EQ(outer.count(), 1u);
}

TEST(MsgBox, WithoutDisplayTheBoxGoesToStandardErrorOnOneLine) {
    // No recorder and the offscreen platform: the headless presenter answers.
    VellMsgBox box{.caption = "Invalid List",
                   .text = "first\nsecond",
                   .id = 20,
                   .buttons = VELL_MB_YES_NO,
                   .icon = VELL_MB_ICON_QUESTION,
                   .defaultButton = 2};
    // Capturing has to start before the box is asked for, as its line is written during that call.
    testing::internal::CaptureStderr();
    ULONG answer = VellShowMessageBox(&box);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, VELL_MBID_NO);
    // The line break in the text is written as a backslash and an n, which keeps the report on one
    // line.
    EXPECT_EQ(err, "vell: message box 20 \"Invalid List\": first\\nsecond [Yes/No, question] -> No (no display)\n");
}

} // namespace
