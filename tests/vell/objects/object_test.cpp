// Objects: handles that survive restarts, dormancy, saved state, deferred saves, the counted lock,
// the host object lock, per-object memory, the use list and default views.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fixture.h"

using vtest::ObjectModelTest;

// Takes handles of four kinds of object, an abstract program, a folder, a file and the desktop,
// then checks them in both directions after the restart: from path to handle, and from handle back
// to the object.
TEST_F(ObjectModelTest, HandlesSurviveARestart) {
    writeFile(desktopPath() + "/notes.txt");
    HOBJECT folder = VellCreateObject("VellFolder", "Box", "", VELL_DESKTOP_ID, VELL_CO_FAILIFEXISTS);
    HOBJECT program = VellCreateObject("VellProgram", "Editor", "EXENAME=/bin/true;", VELL_DESKTOP_ID, 0);
    HOBJECT file = VellQueryObjectHandle((desktopPath() + "/notes.txt").c_str());
    HOBJECT desk = desktop_->vellQueryHandle();
    ASSERT_NE(folder, 0u);
    ASSERT_NE(program, 0u);
    ASSERT_NE(file, 0u);
    EXPECT_NE(folder, file);

    restart();
    EXPECT_EQ(desktop_->vellQueryHandle(), desk);
    EXPECT_EQ(VellQueryObjectHandle((desktopPath() + "/notes.txt").c_str()), file);
    EXPECT_EQ(VellQueryObjectHandle((desktopPath() + "/Box").c_str()), folder);
    VellObject* p = VellQueryObject(program);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->vellQueryTitle(), "Editor");
    // The path came from the setup string given at creation, so this shows that the program's own
    // settings return with the handle, not only its title.
    EXPECT_EQ(dynamic_cast<VellProgram*>(p)->vellQueryExecutable(), "/bin/true");
    // New handles never reuse old ones.
    HOBJECT later = VellCreateObject("VellFolder", "Later", "", VELL_DESKTOP_ID, 0);
    EXPECT_NE(later, folder);
    EXPECT_NE(later, program);
    EXPECT_NE(later, file);
}

// The same handle is asked before and after its file disappears, so the last answer is known to
// come from the missing file and not from a handle that never worked.
TEST_F(ObjectModelTest, QueryObjectAnswersNoneForHandlesThatNameNothing) {
    writeFile(desktopPath() + "/gone.txt");
    HOBJECT h = VellQueryObjectHandle((desktopPath() + "/gone.txt").c_str());
    ASSERT_NE(h, 0u);
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    // The class method and the global function must give the same pointer: there is one awake
    // object for a handle, whichever way it is asked for.
    EXPECT_EQ(VellFindClass("VellObject")->vellclsQueryObject(h), o);
    EXPECT_EQ(VellQueryObject(0), nullptr);
    EXPECT_EQ(VellQueryObject(0x7FFFFFF0), nullptr);
    // The file is removed directly on disk, not through the object model. The restart then ends
    // the awake object, so the handle has to be resolved afresh.
    std::filesystem::remove(desktopPath() + "/gone.txt");
    restart();
    EXPECT_EQ(VellQueryObject(h), nullptr);
}

// Many handles at once: each answered as VellQueryObject answers it, in the caller's order.
TEST_F(ObjectModelTest, QueryObjectsAnswersEveryHandleAsQueryObjectWould) {
    HOBJECT awake = VellCreateObject("VellProgram", "Awake", "", VELL_DESKTOP_ID, 0);
    HOBJECT dormant = VellCreateObject("VellProgram", "Dormant", "", VELL_DESKTOP_ID, 0);
    // Both programs are put to sleep, and the next line wakes only the first. The batch call below
    // therefore meets one awake and one dormant object. The count is a lower bound because other
    // idle objects may go dormant too.
    ASSERT_GE(VellMakeDormantObjects(0), 2u);
    VellObject* awakeObject = VellQueryObject(awake);
    ASSERT_NE(awakeObject, nullptr);
    struct Case {
        const char* name;
        HOBJECT handle;
        const char* title; // of the object answered; nullptr: none
    };
    // The first handle is listed twice, with failures between, so a result that was packed
    // together or had its duplicates dropped would land in the wrong slot.
    const Case cases[] = {
        {"awake", awake, "Awake"},
        {"dormant, woken", dormant, "Dormant"},
        {"zero", 0, nullptr},
        {"names nothing", 0x7FFFFFF0, nullptr},
        {"awake again", awake, "Awake"},
    };
    std::vector<HOBJECT> handles;
    for (const Case& c : cases) handles.push_back(c.handle);
    // Every slot starts as a non-null marker. A slot the call left untouched would fail the null
    // check below instead of passing by luck.
    std::vector<VellObject*> objects(handles.size(), reinterpret_cast<VellObject*>(1));
    // Three of the five count: rows 0, 1 and 4. The repeated handle counts again, while zero and
    // the unknown handle do not.
    EXPECT_EQ(VellQueryObjects(handles.data(), ULONG(handles.size()), objects.data()), 3u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (!cases[i].title) {
            EXPECT_EQ(objects[i], nullptr);
            continue;
        }
        ASSERT_NE(objects[i], nullptr);
        EXPECT_EQ(objects[i]->vellQueryTitle(), cases[i].title);
        EXPECT_EQ(objects[i]->vellQueryHandle(), cases[i].handle);
        EXPECT_EQ(VellQueryObject(cases[i].handle), objects[i]); // the one object, not a second one
    }
    EXPECT_EQ(objects[0], awakeObject);
    // A null handle array is answered with 0 even though the count says 1.
    EXPECT_EQ(VellQueryObjects(nullptr, 1, objects.data()), 0u);
}

TEST_F(ObjectModelTest, DormantObjectIsWokenWithItsHandleAndState) {
    HOBJECT h = VellCreateObject("VellProgram", "Sleeper", "EXENAME=/bin/echo;PARAMETERS=a b;", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    // Stored under a class name and a number, this value is read back through the woken object at
    // the end, which shows that saved state outlives the object in memory.
    ASSERT_TRUE(o->vellSaveLong("Test", 7, 1234));
    // Locked: not made dormant.
    o->vellLockObject();
    // With 0 even an object used a moment ago is eligible, so the lock is all that keeps this one
    // awake.
    VellMakeDormantObjects(0);
    EXPECT_EQ(VellQueryObject(h), o);
    o->vellUnlockObject();
    // Unlocked and idle: made dormant (the desktop, locked by the host, stays awake).
    EXPECT_GE(VellMakeDormantObjects(0), 1u);
    EXPECT_NE(VellQueryDesktop(), nullptr);
    // From here on o may no longer be used, as its object went dormant. The new pointer is not
    // compared with the old one, because an allocator may hand out the same address again.
    VellObject* again = VellObjectClassData.classObject->vellclsQueryObject(h);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->vellQueryHandle(), h);
    EXPECT_EQ(again->vellQueryTitle(), "Sleeper");
    EXPECT_EQ(dynamic_cast<VellProgram*>(again)->vellQueryParameters(), "a b");
    ULONG v = 0;
    EXPECT_TRUE(again->vellRestoreLong("Test", 7, &v));
    EXPECT_EQ(v, 1234u);
}

// An entry in the use list keeps an object awake just as a lock does. Once the entry is removed,
// the same dormancy call takes the object.
TEST_F(ObjectModelTest, ObjectsInUseAreNotMadeDormant) {
    HOBJECT h = VellCreateObject("VellProgram", "Viewed", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    VellViewUseItem item{};
    item.use.type = VELL_USAGE_OPENVIEW;
    item.view.view = 0x6501;
    item.view.handle = 77;
    // What is registered is the use part inside the larger view item. The item is a local of this
    // test, so it has to stay in place until it is taken off the list again.
    ASSERT_TRUE(o->vellAddToObjUseList(&item.use));
    VellMakeDormantObjects(0);
    EXPECT_EQ(VellQueryObject(h), o);
    EXPECT_TRUE(o->vellDeleteFromObjUseList(&item.use));
    EXPECT_GE(VellMakeDormantObjects(0), 1u);
    VellObject* again = VellQueryObject(h);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->vellQueryTitle(), "Viewed");
}

TEST_F(ObjectModelTest, SavedStateRoundTripsAndReportsMissingKeys) {
    HOBJECT h = VellCreateObject("VellProgram", "Stateful", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    // Zero bytes at the start, at the end and values above 0x7F would be lost or changed if the
    // data were handled as terminated text.
    const unsigned char raw[] = {0, 1, 2, 0xFE, 0xFF, 0};
    ASSERT_TRUE(o->vellSaveLong("ExVantrel", 3, 0x00010002));
    ASSERT_TRUE(o->vellSaveString("ExVantrel", 5, "Other"));
    ASSERT_TRUE(o->vellSaveData("ExVantrel", 1, raw, sizeof raw));
    // The same key number as the string above but another class name: the two must not overwrite
    // each other, as the reads of "Other" and "separate" confirm.
    ASSERT_TRUE(o->vellSaveString("Mine", 5, "separate"));
    restart();
    o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);

    ULONG n = 0;
    EXPECT_TRUE(o->vellRestoreLong("ExVantrel", 3, &n));
    EXPECT_EQ(n, 0x00010002u);
    char text[48];
    // The size goes in as the buffer's capacity and comes out as the bytes used, terminator
    // included: "Other" gives 5 + 1 = 6. It has to be set again before each read, or the previous
    // result would act as the capacity.
    ULONG size = sizeof text;
    EXPECT_TRUE(o->vellRestoreString("ExVantrel", 5, text, &size));
    EXPECT_STREQ(text, "Other");
    EXPECT_EQ(size, 6u);
    size = sizeof text;
    EXPECT_TRUE(o->vellRestoreString("Mine", 5, text, &size));
    EXPECT_STREQ(text, "separate");
    // Raw data: ask the size, then read it.
    size = 0;
    // A null buffer is a question about size only: it succeeds and reports the 6 bytes of raw,
    // which the next read then uses as its capacity.
    EXPECT_TRUE(o->vellRestoreData("ExVantrel", 1, nullptr, &size));
    ASSERT_EQ(size, sizeof raw);
    unsigned char back[sizeof raw];
    EXPECT_TRUE(o->vellRestoreData("ExVantrel", 1, back, &size));
    EXPECT_EQ(0, std::memcmp(back, raw, sizeof raw));
    // A string cut to a small buffer stays terminated.
    char small[3];
    size = sizeof small;
    // Three bytes hold two characters and the terminator, so "Other" becomes "Ot". The call still
    // answers TRUE, so success alone does not mean that the whole string arrived.
    EXPECT_TRUE(o->vellRestoreString("ExVantrel", 5, small, &size));
    EXPECT_STREQ(small, "Ot");

    // Missing keys, missing class keys, and a number asked of a string key, answer FALSE.
    struct Missing {
        const char* cls;
        ULONG key;
    } missing[] = {{"ExVantrel", 4}, {"Nobody", 3}, {"ExVantrel", 5}};
    // The third row names a key that exists, but as the string "Other". The 99 checks that a
    // failed read leaves the caller's variable as it was.
    for (auto& m : missing) {
        ULONG v = 99;
        EXPECT_FALSE(o->vellRestoreLong(m.cls, m.key, &v)) << m.cls << ":" << m.key;
        EXPECT_EQ(v, 99u);
    }
    size = sizeof text;
    EXPECT_FALSE(o->vellRestoreString("ExVantrel", 9, text, &size));
    size = sizeof back;
    EXPECT_FALSE(o->vellRestoreData("Nobody", 1, back, &size));
}

TEST_F(ObjectModelTest, FileObjectWithoutHandleHasNoStateAndGetsAHandleWhenSaving) {
    writeFile(desktopPath() + "/plain.txt");
    // Found by path, so that no handle is asked for before the first read of state.
    VellObject* o = VellQueryObjectById((desktopPath() + "/plain.txt").c_str());
    ASSERT_NE(o, nullptr);
    ULONG v;
    EXPECT_FALSE(o->vellRestoreLong("X", 1, &v));
    EXPECT_TRUE(o->vellSaveLong("X", 1, 5));
    // Asking for the handle proves little by itself. The proof is after the restart, where this
    // handle leads to the value 5, so the save was recorded under this same handle.
    HOBJECT h = o->vellQueryHandle();
    EXPECT_NE(h, 0u);
    restart();
    VellObject* again = VellQueryObject(h);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->vellRestoreLong("X", 1, &v));
    EXPECT_EQ(v, 5u);
}

TEST_F(ObjectModelTest, DeferredSavesCoalesceAndAreWrittenAtShutdown) {
    ASSERT_TRUE(VellRegisterClass("ExTest", "TESTCLS"));
    HOBJECT h = VellCreateObject("ExTest", "Saver", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    ASSERT_NE(o, nullptr);
    // Key 2 of ExTest serves here as a count of saves. The test compares only differences from
    // this starting value: one more after the flush, two after the restart and three after the
    // immediate save.
    ULONG before = 0;
    ASSERT_TRUE(o->vellRestoreLong("ExTest", 2, &before)); // the creation saved once
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(o->vellSaveDeferred());
    EXPECT_TRUE(o->vellQueryFlags() & VELL_FLAG_SAVE_PENDING);
    VellFlushDeferredSaves();
    ULONG after = 0;
    ASSERT_TRUE(o->vellRestoreLong("ExTest", 2, &after));
    EXPECT_EQ(after, before + 1); // twenty requests, one save
    EXPECT_FALSE(o->vellQueryFlags() & VELL_FLAG_SAVE_PENDING);

    // A request still pending when the model stops is written by the stop.
    EXPECT_TRUE(o->vellSaveDeferred());
    restart();
    // The restart ended the old object, so the pointer is looked up again by handle before it is
    // used.
    o = VellQueryObject(h);
    ULONG last = 0;
    ASSERT_TRUE(o->vellRestoreLong("ExTest", 2, &last));
    EXPECT_EQ(last, after + 1);
    // vellSaveImmediate saves on the spot.
    EXPECT_TRUE(o->vellSaveImmediate());
    ASSERT_TRUE(o->vellRestoreLong("ExTest", 2, &last));
    // Still measured from the value after the flush: one save by the stop and one by
    // vellSaveImmediate make two.
    EXPECT_EQ(last, after + 2);
}

TEST_F(ObjectModelTest, CountedLockAndPerObjectMemory) {
    HOBJECT h = VellCreateObject("VellProgram", "Mem", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    // Each call returns the count after its change, so two locks need two unlocks to get back to
    // zero.
    EXPECT_EQ(o->vellLockObject(), 1u);
    EXPECT_EQ(o->vellLockObject(), 2u);
    EXPECT_EQ(o->vellUnlockObject(), 1u);
    EXPECT_EQ(o->vellUnlockObject(), 0u);
    EXPECT_EQ(o->vellUnlockObject(), 0u); // never below zero

    ULONG rc = 1;
    void* a = o->vellAllocMem(48, &rc);
    EXPECT_EQ(rc, VELL_OK);
    ASSERT_NE(a, nullptr);
    // Writing all 48 bytes lets AddressSanitizer report a block that is shorter than requested.
    std::memset(a, 0xAB, 48);
    // Two edge cases in one call: a request for zero bytes still gives a block, and the result
    // code may be left out by passing null.
    void* b = o->vellAllocMem(0, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(o->vellFreeMem(a));
    // The answer has to come from looking the address up among the object's own blocks, since the
    // memory behind it is already gone. The address of a local below is refused in the same way.
    EXPECT_FALSE(o->vellFreeMem(a)); // not twice
    int local;
    EXPECT_FALSE(o->vellFreeMem(&local)); // not a block of this object
    // b is freed with the object (the sanitizer build sees a leak otherwise).
    EXPECT_TRUE(VellDestroyObject(h));
}

TEST_F(ObjectModelTest, HostObjectLockIsPerObjectAndTimed) {
    HOBJECT h = VellCreateObject("VellProgram", "Locked", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    // With 0 the request does not wait for a busy lock. The same thread gets the lock twice, and
    // so must release it twice at the end.
    ASSERT_EQ(o->vellRequestObjectMutexSem(0), VELL_OK);
    ASSERT_EQ(o->vellRequestObjectMutexSem(0), VELL_OK); // recursive
    APIRET other = VELL_OK, otherRelease = VELL_OK;
    // A second thread is needed because the owner would simply be let in again. It first runs out
    // of time and then tries to release a lock it never got. Its two results are read only after
    // join, so they need no synchronization.
    std::thread t([&] {
        other = o->vellRequestObjectMutexSem(50);
        otherRelease = o->vellReleaseObjectMutexSem();
    });
    t.join();
    EXPECT_EQ(other, VELLERR_TIMEOUT);
    EXPECT_EQ(otherRelease, VELLERR_NOT_OWNER);
    EXPECT_EQ(o->vellReleaseObjectMutexSem(), VELL_OK);
    EXPECT_EQ(o->vellReleaseObjectMutexSem(), VELL_OK);
    EXPECT_EQ(desktop_->vellRequestObjectMutexSem(0), VELL_OK); // another object's lock is free
    desktop_->vellReleaseObjectMutexSem();
}

TEST_F(ObjectModelTest, UseListWalksByKindAndFindsOpenViews) {
    VellViewUseItem v1{}, v2{};
    VellUseItem record{};
    v1.use.type = v2.use.type = VELL_USAGE_OPENVIEW;
    v1.view.view = VELL_OPEN_CONTENTS;
    v1.view.handle = 11;
    v2.view.view = 0x6501;
    v2.view.handle = 22;
    record.type = VELL_USAGE_RECORD;
    ASSERT_TRUE(desktop_->vellAddToObjUseList(&v1.use));
    // The record is put between the two views on purpose: a walk by kind has to step over it to
    // reach the second view.
    ASSERT_TRUE(desktop_->vellAddToObjUseList(&record));
    ASSERT_TRUE(desktop_->vellAddToObjUseList(&v2.use));
    EXPECT_FALSE(desktop_->vellAddToObjUseList(&v2.use)); // once

    std::vector<HWND> seen;
    // Passing the last item found continues the walk behind it, and null starts it. The cast back
    // from use item to view item holds only while use is the first member of VellViewUseItem.
    for (VellUseItem* u = desktop_->vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
         u = desktop_->vellFindUseItem(VELL_USAGE_OPENVIEW, u))
        seen.push_back(reinterpret_cast<VellViewUseItem*>(u)->view.handle);
    // The walk gives the views in the order they were added.
    EXPECT_EQ(seen, (std::vector<HWND>{11, 22}));
    EXPECT_EQ(desktop_->vellQueryOpenView(0x6501), 22u);
    EXPECT_EQ(desktop_->vellQueryOpenView(VELL_OPEN_TREE), 0u);
    EXPECT_TRUE(desktop_->vellDeleteFromObjUseList(&v2.use));
    EXPECT_EQ(desktop_->vellQueryOpenView(0x6501), 0u);
    EXPECT_FALSE(desktop_->vellDeleteFromObjUseList(&v2.use));
    EXPECT_EQ(desktop_->vellFindUseItem(VELL_USAGE_RECORD, nullptr), &record);
    // The list keeps the addresses of the caller's items, as the comparison with &record shows.
    // These are locals, so they must be off the desktop's list before this function returns.
    desktop_->vellDeleteFromObjUseList(&v1.use);
    desktop_->vellDeleteFromObjUseList(&record);
}

TEST_F(ObjectModelTest, DefaultViewAndHelp) {
    HOBJECT h = VellCreateObject("VellFolder", "Views", "", VELL_DESKTOP_ID, 0);
    VellObject* o = VellQueryObject(h);
    EXPECT_EQ(o->vellQueryDefaultView(), VELL_OPEN_CONTENTS); // the class's
    EXPECT_TRUE(o->vellSetDefaultView(0x6501));
    EXPECT_EQ(o->vellQueryDefaultView(), 0x6501u);
    restart();
    EXPECT_EQ(VellQueryObject(h)->vellQueryDefaultView(), 0x6501u);
    // Every class of the host has its panel in the host's help library.
    struct Case {
        const char* cls;
        ULONG panel;
    } cases[] = {{"VellFolder", VELL_HELP_FOLDER}, {"VellDataFile", VELL_HELP_DATAFILE},
                 {"VellProgram", VELL_HELP_PROGRAM}, {"VellShadow", VELL_HELP_SHADOW},
                 {"VellAbstract", VELL_HELP_OBJECT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // The panel and library start with wrong values, so the checks pass only if the call fills
        // in both.
        ULONG panel = 5;
        char lib[VELL_MAX_PATH] = "x";
        EXPECT_TRUE(VellFindClass(c.cls)->vellclsQueryDefaultHelp(&panel, lib));
        EXPECT_EQ(panel, c.panel);
        EXPECT_STREQ(lib, VELL_HELP_LIBRARY);
    }
    ULONG panel = 0;
    char lib[VELL_MAX_PATH] = "";
    EXPECT_TRUE(VellQueryObject(h)->vellQueryDefaultHelp(&panel, lib));
    EXPECT_EQ(panel, VELL_HELP_FOLDER);
    ULONG deskPanel = 0;
    // The desktop answers with a panel of its own, not the one for folders.
    EXPECT_TRUE(VellQueryDesktop()->vellQueryDefaultHelp(&deskPanel, lib));
    EXPECT_EQ(deskPanel, VELL_HELP_DESKTOP);
}

TEST_F(ObjectModelTest, ObjectsAreWokenOnceWhenManyThreadsAsk) {
    HOBJECT h = VellCreateObject("VellProgram", "Shared", "", VELL_DESKTOP_ID, 0);
    ASSERT_GE(VellMakeDormantObjects(0), 1u);
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so the results need no lock.
    std::vector<VellObject*> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = VellQueryObject(h); });
    for (auto& t : threads) t.join();
    for (auto* g : got) EXPECT_EQ(g, got[0]);
    // Equality alone would also hold if all eight threads had got null, so one result is checked
    // as well.
    ASSERT_NE(got[0], nullptr);
}

// Uses plain TEST without the fixture, because the model must not be running yet when the first
// checks are made.
TEST(ObjectModelLife, InactiveUntilStartedAndAfterStopped) {
    EXPECT_FALSE(VellObjectModelActive());
    EXPECT_EQ(VellQueryDesktop(), nullptr);
    EXPECT_EQ(VellCreateObject("VellFolder", "x", "", VELL_DESKTOP_ID, 0), 0u);
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    EXPECT_TRUE(VellObjectModelActive());
    EXPECT_TRUE(VellClassManagerActive());
    EXPECT_EQ(VellQueryObjectHandle(VELL_DESKTOP_ID), VellQueryDesktop()->vellQueryHandle());
    // Read while the model is active, so that the query after the end uses a handle that was valid
    // a moment before, not an invented one.
    HOBJECT desktop = VellQueryDesktop()->vellQueryHandle();
    VellObjectModelTerm();
    EXPECT_FALSE(VellObjectModelActive());
    EXPECT_EQ(VellQueryObject(1), nullptr);
    // A non-null marker again: even with the model ended, the call must write null into the result
    // slot.
    VellObject* none = reinterpret_cast<VellObject*>(1);
    EXPECT_EQ(VellQueryObjects(&desktop, 1, &none), 0u);
    EXPECT_EQ(none, nullptr);
}

// A thread that holds the model keeps its objects: the end refuses new holds, waits for the held
// thread to finish with its object, and only then frees it.
TEST(ObjectModelLife, TheEndWaitsForAThreadThatHoldsTheModel) {
    EXPECT_FALSE(VellObjectModelHold()) << "not started";
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    VellDesktop* desktop = VellQueryDesktop();
    const std::string title = desktop->vellQueryTitle();
    ASSERT_FALSE(title.empty());
    // Taken here, before the thread exists, so that the end cannot finish before the holder has
    // started. The holder gives it back, so a hold may be released on a different thread from the
    // one that took it.
    ASSERT_TRUE(VellObjectModelHold());
    std::atomic<bool> refusedWhileEnding{false}, done{false};
    std::thread holder([&] {
        // A new hold is refused once the end has begun; then the held object is still whole.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Tries for a new hold until one is refused, which is how the thread learns that the end
        // has begun. A hold that is granted is returned at once, leaving the count as it was. The
        // five seconds keep the test from hanging if no refusal comes.
        while (std::chrono::steady_clock::now() < giveUp) {
            if (!VellObjectModelHold()) {
                refusedWhileEnding = true;
                break;
            }
            VellObjectModelRelease();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Leaves time for an end that did not wait to free the desktop, so that such a mistake
        // would show in the title read next.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        done = desktop->vellQueryTitle() == title;
        VellObjectModelRelease();
    });
    // Returns only after the holder's last release, and both flags are set before that. They can
    // therefore be checked before join, and an end that returned early would find done still
    // false.
    VellObjectModelTerm();
    // These checks are EXPECT and not ASSERT: a failed ASSERT would return here and destroy a
    // thread not yet joined, which terminates the program.
    EXPECT_TRUE(refusedWhileEnding);
    EXPECT_TRUE(done) << "the desktop was still there for the holder";
    holder.join();
    EXPECT_FALSE(VellObjectModelHold()) << "ended";
    // The refusal belongs to one run of the model: after a new start, holds are granted again.
    ASSERT_EQ(VellObjectModelInit(nullptr), VELL_OK);
    EXPECT_TRUE(VellObjectModelHold()) << "started again";
    VellObjectModelRelease();
    VellObjectModelTerm();
}
