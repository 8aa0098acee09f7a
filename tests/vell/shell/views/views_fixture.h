#pragma once
// The object model and the window system in one process (Qt offscreen), with a data-file opener
// stub that writes what it was asked to open, for tests of the shell's views.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/objects/objects.h"
#include "host/shell/views.h"
#include "host/ws/container.h"
#include "host/ws/frame.h"
#include "host/ws/messages.h"
#include "host/ws/queue.h"
#include "host/ws/window.h"
#include "support/gui_app.h"
#include "support/temp_home.h"
#include "build_paths.h"

namespace vtest {

class ViewsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        setenv("VELL_LIBPATH", VANTREL_BUILD_DIR "/lib", 1);
        xdg_ = testHome() + "/xdg";
        setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        opened_ = testHome() + "/opened.txt";
        opener_ = testHome() + "/opener.sh";
        std::ofstream(opener_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened_ << "'\n";
        std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
        setenv("VELL_OPENER", opener_.c_str(), 1);
        ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
        desktop_ = VellQueryDesktop();
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override {
        for (HWND f : frames_)
            if (VellIsWindow(f)) VellDestroyWindow(f);
        VellObjectModelTerm();
        GuiTest::TearDown();
    }

    // A frame with a container client, hidden (the tests drive it by messages).
    HWND makeFrame(HWND* client) {
        ULONG flags = VFCF_TITLEBAR | VFCF_SIZEBORDER;
        HWND frame = VellCreateFrame(HWND_DESKTOP, 0, &flags, VC_CONTAINER, "view", VCCS_EXTENDEDSEL, nullptr, 0, client);
        if (frame) frames_.push_back(frame);
        return frame;
    }
    VellObject* makeFile(VellFolder* in, const char* name, const std::string& text = "x") {
        std::ofstream(in->vellQueryPath() + "/" + name) << text;
        in->vellPopulate();
        return VellQueryObjectById((in->vellQueryPath() + "/" + name).c_str());
    }
    // Files of one folder, in the order named; an entry is NULL when its file could not be made.
    template <size_t N>
    std::array<VellObject*, N> makeFiles(VellFolder* in, const char* const (&names)[N]) {
        std::array<VellObject*, N> files{};
        for (size_t i = 0; i < N; ++i) files[i] = makeFile(in, names[i]);
        return files;
    }
    VellFolder* makeFolder(const char* title, VellFolder* in = nullptr) {
        std::string where = in ? in->vellQueryPath() : std::string(VELL_DESKTOP_ID);
        HOBJECT h = VellCreateObject("VellFolder", title, "", where.c_str(), VELL_CO_FAILIFEXISTS);
        return dynamic_cast<VellFolder*>(VellQueryObject(h));
    }
    static ULONG recordCount(HWND cnr) {
        VellCnrInfo info{};
        info.cb = sizeof info;
        VellSendMsg(cnr, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
        return info.cRecords;
    }
    static std::vector<std::string> titles(HWND cnr) {
        std::vector<std::string> out;
        for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
             r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
            out.emplace_back(r->pszIcon ? r->pszIcon : "");
        return out;
    }
    // What the opener stub was asked to open, one argument a line (waits for it a while: the
    // opener runs detached).
    std::string openedWhenDone(int ms = 5000) {
        for (int i = 0; i < ms / 20; ++i) {
            if (std::filesystem::exists(opened_)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(opened_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A folder's contents view, opened and shown (records laid out).
    HWND openView(VellObject* o) {
        HWND frame = o->vellOpen(0, VELL_OPEN_CONTENTS, 0);
        if (frame) frames_.push_back(frame);
        return frame;
    }
    static HWND clientOf(HWND frame) { return VellWindowFromId(frame, VFID_CLIENT); }
    static VellRecordCore* recordTitled(HWND cnr, const std::string& title) {
        for (auto* r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, 0, VellMpFromShorts(VCMA_QFIRST, VCMA_ITEMORDER)));
             r; r = reinterpret_cast<VellRecordCore*>(VellSendMsg(cnr, VCM_QUERYRECORD, MPARAM(r), VellMpFromShorts(VCMA_QNEXT, VCMA_ITEMORDER))))
            if (r->pszIcon && title == r->pszIcon) return r;
        return nullptr;
    }
    // The middle of a record's rectangle, once the container laid it out.
    static bool centreOf(HWND cnr, const std::string& title, LONG* x, LONG* y) {
        VellRecordCore* r = recordTitled(cnr, title);
        VellRect rc{};
        if (!r || !VellSendMsg(cnr, VCM_QUERYRECORDRECT, MPARAM(&rc), MPARAM(r))) return false;
        *x = (rc.xLeft + rc.xRight) / 2;
        *y = (rc.yBottom + rc.yTop) / 2;
        return true;
    }
    static bool shows(HWND cnr, const std::string& title) { return recordTitled(cnr, title) != nullptr; }

    std::string xdg_, opened_, opener_;
    VellDesktop* desktop_ = nullptr;
    std::vector<HWND> frames_;
};

} // namespace vtest
