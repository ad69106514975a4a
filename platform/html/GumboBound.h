#pragma once

#include "platform/html/HtmlUrls.h"

#include <QByteArray>

#include <gumbo.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <mutex>

// Gumbo's parse within a bound of processor time. Deeply nested markup (thousands of open elements) costs the
// parser time that grows with the square of the page's size, and not always in allocations: text after many
// open elements and one formatting element costs a scan of them per character. So a timer on the parsing
// thread's processor clock interrupts the parse wherever it is (a signal, whose handler leaves the parser's
// own frames by a jump; inside our allocator the jump waits for the allocator's end), every block the parser
// held is freed, and the page is refused (htmlurls::TooComplex) rather than left to hold its caller.
namespace gumbobound {

class Budget;

// What the interrupting signal reaches. The handler finds it through the signal's own value, never through a
// variable of this code, so whichever copy of this code in the process takes the signal acts on the parse
// that armed it. Lock-free atomics: safe in a signal handler and between threads.
struct Alarm {
    std::atomic<int> rang = 0;         // the bound passed or the reading was called off
    std::atomic<int> inAllocator = 0;  // the jump waits for the allocator's end
    std::atomic<sigjmp_buf*> jump = nullptr;  // the parse in progress on the budget's thread
};

// Calls a reading off from another thread: the reader's parse ends at once, as at its bound.
class CallOff {
public:
    void now();
    bool called() const { return called_; }

private:
    friend class Budget;
    std::mutex mutex_;
    std::atomic<bool> called_ = false;
    Budget* reading_ = nullptr;  // the budget of the reading, while it lives
};

// The processor time one page may take, its nested documents included (shared by the parses it makes). Made
// and used on the thread that parses.
class Budget {
public:
    explicit Budget(const htmlurls::Bound& bound, CallOff* callOff = nullptr);
    ~Budget();
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
    bool spent() const;
    const htmlurls::Bound& bound() const { return bound_; }

private:
    friend class Tree;
    friend class CallOff;
    void ringNow();

    htmlurls::Bound bound_;
    std::int64_t deadlineNs_;
    Alarm alarm_;
    CallOff* callOff_;
    timer_t timer_{};
    bool timed_ = false;  // without a timer (none to be had) the allocator's look at the clock bounds it
    sigset_t mask_{};     // the thread's signal mask before the budget
};

// One parse: the tree, freed with it. Throws htmlurls::TooComplex when the budget runs out meanwhile.
class Tree {
public:
    Tree(const QByteArray& bytes, Budget& budget);
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    const GumboOutput* output() const { return output_; }

private:
    struct Block;
    static void* allocate(void* self, size_t size);
    static void deallocate(void* self, void* p);
    void freeAll();

    Budget& budget_;
    GumboOptions options_;
    Block* blocks_ = nullptr;
    unsigned calls_ = 0;
    GumboOutput* output_ = nullptr;
};

}  // namespace gumbobound
