#pragma once
// A message log the test procedures write into: which window got which message, on which thread.
#include <mutex>
#include <vector>

#include "host/sys/mutex.h"
#include "host/ws/ws.h"

namespace wstest {

struct Entry {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1, mp2;
    VellTid tid;
    const char* who; // which procedure of the chain saw it
};

class Log {
  public:
    void add(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2, const char* who = "") {
        std::lock_guard<std::mutex> lock(m_);
        entries_.push_back(Entry{h, msg, mp1, mp2, VellCurrentThread(), who});
    }
    std::vector<Entry> all() {
        std::lock_guard<std::mutex> lock(m_);
        return entries_;
    }
    // The messages (numbers only) in msgs' set, in order.
    std::vector<ULONG> only(std::initializer_list<ULONG> msgs) {
        std::vector<ULONG> out;
        for (const Entry& e : all())
            for (ULONG m : msgs)
                if (e.msg == m) out.push_back(e.msg);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_);
        entries_.clear();
    }

  private:
    std::mutex m_;
    std::vector<Entry> entries_;
};

// The one log of a test program, and a procedure that records everything it sees.
inline Log& log() {
    static Log l;
    return l;
}
inline MRESULT loggingProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    log().add(h, msg, mp1, mp2, "class");
    return VellDefWindowProc(h, msg, mp1, mp2);
}

} // namespace wstest
