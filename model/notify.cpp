// Change batching and view notification: the queue of notification records, the batch depth, and
// the delivery of a detached batch to every open Group View.
#include <atomic>

#include "host/ws/queue.h"
#include "model/support.h"

namespace {
const char* const LOC_NOTIFY = "Vantrel: exNotifyOpenViews";

// Records the views receive (retired groups ride along but are not sent).
ULONG deliverableCount(ExList* list) {
    ULONG n = 0;
    ExListEnum* e = ExListBeginEnum(list);
    ExElement el = 0;
    while (e && ExListNext(list, e, &el))
        if (reinterpret_cast<ExNotification*>(el)->message != exmodel::EXM_RETIRED_GROUP) ++n;
    if (e) ExListEndEnum(list, e);
    return n;
}
} // namespace

APIRET ExGroupModel::exBeginChanges() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> APIRET {
        if (!g.lock()) return 0;
        std::atomic_ref<LONG>(data_.changeDepth).fetch_add(1);
        return g.release();
    });
}

APIRET ExGroupModel::exEndChanges() {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> APIRET {
        if (!g.lock()) return 0;
        std::atomic_ref<LONG> depth(data_.changeDepth);
        if (depth.load() > 0) depth.fetch_sub(1);
        return g.release();
    });
}

// Asked without the folder lock, from any thread, while a batch may open or close on another: the
// depth is changed under the lock but read as an atomic.
BOOL ExGroupModel::exAreChangesInProgress() {
    return std::atomic_ref<LONG>(data_.changeDepth).load() > 0 ? TRUE : FALSE;
}

BOOL ExGroupModel::exNotifyOpenViews(ULONG message, MPARAM mp1, MPARAM mp2, ULONG panes) {
    ExFolderFrame g(this);
    return ExGuarded(__LINE__, g, [&]() -> BOOL {
        // Without the lock the notification is lost; no caller looks at the answer.
        if (!g.lock()) return FALSE;
        BOOL result = TRUE;
        if (exmodel::queryOpenView(this, EX_VIEW_GROUP)) {
            result = FALSE;
            if (!data_.pending) {
                data_.pending = ExListNew();
                data_.pendingPanes = 0;
            }
            if (EX_ASSERT_NONNULL(data_.pending, LOC_NOTIFY)) {
                auto* record = static_cast<ExNotification*>(vellAllocMem(sizeof(ExNotification), nullptr));
                if (EX_ASSERT_NONNULL(record, LOC_NOTIFY)) {
                    record->message = message;
                    record->mp1 = mp1;
                    record->mp2 = mp2;
                    result = ExListAddLast(data_.pending, ExElement(record));
                    if (result)
                        data_.pendingPanes |= panes;
                    else if (!EX_ASSERT_TRUE(result, LOC_NOTIFY))
                        vellFreeMem(record);
                }
            }
        }
        g.release();
        return result;
    });
}

void ExGroupModel::exProcessNotifications(ExList* notifications, ULONG panes) {
    ExGuardFrame g;
    ExGuarded(__LINE__, g, [&]() {
        if (!notifications) return;
        MPARAM count = deliverableCount(notifications);
        // The use list is walked without the host object lock: the views apply the batch on this
        // thread and may open or close nothing of this folder meanwhile.
        for (VellUseItem* u = vellFindUseItem(VELL_USAGE_OPENVIEW, nullptr); u;
             u = vellFindUseItem(VELL_USAGE_OPENVIEW, u)) {
            auto* item = reinterpret_cast<VellViewUseItem*>(u);
            if (item->view.view != EX_VIEW_GROUP) continue;
            HWND view = item->view.handle;
            VellSendMsg(view, EXM_BATCH_BEGIN, panes, count);
            ExListEnum* e = ExListBeginEnum(notifications);
            ExElement el = 0;
            while (e && ExListNext(notifications, e, &el)) {
                auto* record = reinterpret_cast<ExNotification*>(el);
                if (record->message != exmodel::EXM_RETIRED_GROUP)
                    VellSendMsg(view, record->message, record->mp1, record->mp2);
            }
            if (e) ExListEndEnum(notifications, e);
            VellSendMsg(view, EXM_BATCH_END, panes, count);
        }
        exmodel::freeNotifications(this, notifications);
    });
}
