// The hooks that give a folder object its group model and take it away again.
#include <cstring>

#include "host/ws/window.h"
#include "model/support.h"
#include "shell/ex_vantrel.h"
#include "shell/library.h"

namespace {
const char* const LOC_INIT = "Vantrel: vellInitData";
// The folder stays awake for the rest of the shell's life: these locks are never given back.
constexpr int KEEP_AWAKE_LOCKS = 16;
} // namespace

ExVantrel::ExVantrel(M_VellObject* classObject) : ExGroupModel(classObject) {}

void ExVantrel::vellInitData() {
    ExGuardFrame g;
    ExGuarded(__LINE__, g, [&]() {
        if (exLib.lockObject)
            for (int i = 0; i < KEEP_AWAKE_LOCKS; ++i) exLib.lockObject(this);
        data_ = ExVantrelData{};
        VellCreateMutex(&data_.folderLock);
        data_.groupList = ExListNew();
        EX_ASSERT_NONNULL(data_.groupList, LOC_INIT);
        data_.miscTitle = static_cast<char*>(vellAllocMem(EX_TITLE_SIZE, nullptr));
        if (EX_ASSERT_NONNULL(data_.miscTitle, LOC_INIT)) {
            std::memcpy(data_.miscTitle, exLib.miscTitle, EX_TITLE_SIZE);
            data_.miscTitle[EX_TITLE_SIZE - 1] = '\0';
        }
        VellFolder::vellInitData();
    });
}

void ExVantrel::vellUnInitData() {
    // Open Group Views read the model until their last message: they close before it goes. A view
    // that cannot be closed (its thread gone) ends the loop rather than being asked again.
    while (HWND view = vellQueryOpenView(EX_VIEW_GROUP))
        if (!VellDestroyWindow(view) || vellQueryOpenView(EX_VIEW_GROUP) == view) break;
    ExFolderFrame g(this);
    ExGuarded(__LINE__, g, [&]() {
        if (g.lock()) {
            if (data_.groupList) {
                if (ExListEnum* e = exGroupListBeginEnum()) {
                    Group* group = nullptr;
                    while (exGroupListNext(e, &group)) exmodel::freeGroupRecord(this, group);
                    exGroupListEndEnum(e);
                }
                ExListFree(data_.groupList);
            }
            if (data_.miscTitle) vellFreeMem(data_.miscTitle);
            // Detached first, so that the release below has nothing to hand over.
            ExList* pending = data_.pending;
            data_.pending = nullptr;
            data_.pendingPanes = 0;
            exmodel::freeNotifications(this, pending);
            data_.groupList = nullptr;
            data_.miscTitle = nullptr;
            data_.miscGroup = nullptr;
            g.release();
        }
        VellCloseMutex(data_.folderLock);
        data_.folderLock = nullptr;
        VellFolder::vellUnInitData();
    });
}
