// Owner drawing of the contents pane: only on hosts older than 20.10 and only when the folder's own
// contents view is owner-drawn; then the view draws shadow titles and template icons and leaves
// every other part to the container.
#include <cstdlib>

#include "view_fixture.h"

namespace vtest {
namespace {

using OwnerDrawTest = ViewTest;

// Asks the container itself, so the tests see the attributes the pane really has and not those
// stored for the folder.
ULONG attributes(HWND pane) {
    VellCnrInfo info{sizeof info, nullptr, 0, 0};
    VellSendMsg(pane, VCM_QUERYCNRINFO, MPARAM(&info), sizeof info);
    return info.flWindowAttr;
}

// Owner drawing needs both conditions, so the table varies them separately. The versions also
// check the comparison: 20.5 is older than 20.10 because 5 is less than 10, although as decimal
// fractions 20.5 would be the larger. 20.10 itself is the limit and no longer counts as older.
TEST_F(OwnerDrawTest, OnlyAnOlderHostGivesAnOwnerDrawnContentsPane) {
    struct Case {
        const char* name;
        // Null removes the variable from the environment, so the host's version is not overridden.
        const char* version;
        ULONG folderAttributes;
        bool ownerDrawn;
    } const cases[] = {
        {"older host, owner-drawn folder", "20.5", VCV_NAME | VCA_OWNERDRAW, true},
        {"older host, plain folder", "20.5", VCV_NAME, false},
        {"20.10 itself", "20.10", VCV_NAME | VCA_OWNERDRAW, false},
        {"today's host", nullptr, VCV_ICON | VCA_OWNERDRAW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.version)
            setenv("VELL_HOST_VERSION", c.version, 1);
        else
            unsetenv("VELL_HOST_VERSION");
        ASSERT_TRUE(folder->vellSetFldrAttr(c.folderAttributes, VELL_OPEN_CONTENTS));
        HWND frame = open();
        ULONG a = attributes(contentsPane(frame));
        EXPECT_EQ((a & VCA_OWNERDRAW) != 0, c.ownerDrawn);
        // Dropping the owner drawing must not change the kind of view: a names folder still gives
        // a names pane.
        EXPECT_EQ(a & (VCV_NAME | VCV_ICON), c.folderAttributes & (VCV_NAME | VCV_ICON));
        EXPECT_EQ(attributes(groupPane(frame)) & VCA_OWNERDRAW, 0u);
        VellDestroyWindow(frame);
        settle();
    }
}

// The test sends the frame the drawing requests itself and reads the answer: TRUE means the view
// drew the part, FALSE leaves it to the container. It checks who draws, not what the drawing looks
// like.
TEST_F(OwnerDrawTest, ShadowTitlesAndTemplateIconsAreDrawnByTheViewTheRestByTheContainer) {
    setenv("VELL_HOST_VERSION", "20.5", 1);
    ASSERT_TRUE(folder->vellSetFldrAttr(VCV_NAME | VCA_DRAWICON | VCA_OWNERDRAW, VELL_OPEN_CONTENTS));
    VellObject* plain = objectInFolder("Plain\r\nTwo lines");
    HOBJECT t = VellCreateObject("VellProgram", "Form", "TEMPLATE=YES;", folder->vellQueryPath().c_str(),
                                 VELL_CO_FAILIFEXISTS);
    VellObject* form = VellQueryObject(t);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->vellQueryStyle() & VELL_STYLE_TEMPLATE);
    VellObject* target = newObject("Target");
    VellObject* shadow = target->vellCreateShadow(folder, FALSE);
    ASSERT_NE(shadow, nullptr);
    HWND frame = open();
    HWND contents = contentsPane(frame);
    // The three are Plain, Form and the shadow. The shadow's target is not in this folder and has
    // no record here.
    ASSERT_EQ(records(contents).size(), 3u);
    HPS ps = VellGetPs(contents);
    // Builds one request as a container would send it. A non-null second field marks a column, and
    // the info's own address serves for that since no real column exists. The pane's window id
    // goes along in the message, which lets the frame tell the two panes apart.
    auto draw = [&](HWND pane, VellObject* o, ULONG part, bool column, ULONG state) {
        VellCnrDrawItemInfo info{VellQueryObjectRecord(o->vellQueryHandle()), column ? &info : nullptr};
        VellOwnerItem item{pane, ps, state, 0, {0, 0, 120, 40}, part, &info};
        return VellSendMsg(frame, VM_DRAWITEM, VellQueryWindowULong(pane, VWW_ID), MPARAM(&item));
    };
    struct Case {
        const char* name;
        VellObject* object;
        ULONG part;
        bool column;
        ULONG state;
        MRESULT drawn;
    } const cases[] = {
        {"a title with a line break", plain, VCMA_TEXT, false, 0, TRUE},
        {"a selected title", plain, VCMA_TEXT, false, VCRA_SELECTED, TRUE},
        {"a shadow's title", shadow, VCMA_TEXT, false, 0, TRUE},
        {"a selected shadow's title", shadow, VCMA_TEXT, false, VCRA_SELECTED, TRUE},
        {"a template's icon", form, VCMA_ICON, false, 0, TRUE},
        {"an ordinary icon", plain, VCMA_ICON, false, 0, FALSE},
        {"a shadow's icon", shadow, VCMA_ICON, false, 0, FALSE},
        {"a request naming a column", plain, VCMA_TEXT, true, 0, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(draw(contents, c.object, c.part, c.column, c.state), c.drawn) << c.name;
    // What the group pane asks is not the contents pane's drawing.
    EXPECT_EQ(draw(groupPane(frame), plain, VCMA_TEXT, false, 0), 0u);
    VellReleasePs(ps);
}

} // namespace
} // namespace vtest
