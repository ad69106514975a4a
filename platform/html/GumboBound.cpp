#include "platform/html/GumboBound.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace gumbobound {
namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<sigjmp_buf*>::is_always_lock_free,
              "the signal handler touches only lock-free atomics");

std::int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Without a timer the clock is read once every so many allocations: the parser allocates for every token, and
// reading the clock each time would cost more than a plain page's parse.
constexpr unsigned kCheckEvery = 256;

void leave(Alarm& alarm) {
    if (sigjmp_buf* jump = alarm.jump.load()) siglongjmp(*jump, 1);
}

// The timer's signal: the parse it names ends here, or at the end of the allocator it is in; outside a parse
// the budget only learns it has run out.
void interrupted(int, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER || !info->si_value.sival_ptr) return;
    auto* alarm = static_cast<Alarm*>(info->si_value.sival_ptr);
    alarm->rang = 1;
    if (!alarm->inAllocator) leave(*alarm);
}

// A real-time signal no one else handles, taken once for the timers of this code (0: none free). Whatever
// happens to share it, the handler acts only on a timer's signal and the parse its value names.
int interruptSignal() {
    static const int taken = [] {
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0) continue;
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
            struct sigaction ours {};
            ours.sa_sigaction = &interrupted;
            ours.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&ours.sa_mask);
            if (sigaction(signal, &ours, nullptr) == 0) return signal;
        }
        return 0;
    }();
    return taken;
}

timespec inNs(std::int64_t ns) {
    ns = std::max<std::int64_t>(ns, 1);  // 0 would disarm the timer
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

htmlurls::TooComplex tooComplex(const Budget& budget) {
    return htmlurls::TooComplex(
        u"HTMLが複雑すぎるため読み取れません（入れ子が深すぎるか大きすぎます。読み取りに %1 秒以上かかります）"_s.arg(
            double(budget.bound().cpuMs) / 1000.0));
}

}  // namespace

void CallOff::now() {
    const std::lock_guard lock(mutex_);
    called_ = true;
    if (reading_) reading_->ringNow();
}

Budget::Budget(const htmlurls::Bound& bound, CallOff* callOff)
    : bound_(bound), deadlineNs_(threadCpuNs() + std::int64_t(bound.cpuMs) * 1'000'000), callOff_(callOff) {
    if (const int signal = interruptSignal()) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event.sigev_value.sival_ptr = &alarm_;
        event._sigev_un._tid = gettid();
        if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) == 0) {
            // Taken by this thread whatever its mask was, so that none is left pending past the budget.
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, signal);
            pthread_sigmask(SIG_UNBLOCK, &only, &mask_);
            timed_ = true;
            const itimerspec when{{0, 0}, inNs(std::int64_t(bound.cpuMs) * 1'000'000)};
            timer_settime(timer_, 0, &when, nullptr);
        }
    }
    if (callOff_) {
        const std::lock_guard lock(callOff_->mutex_);
        callOff_->reading_ = this;
        if (callOff_->called_) alarm_.rang = 1;
    }
}

Budget::~Budget() {
    if (callOff_) {
        const std::lock_guard lock(callOff_->mutex_);
        callOff_->reading_ = nullptr;
    }
    if (timed_) {
        // A signal the timer raised is taken on the way out of this call, while the alarm still lives.
        timer_delete(timer_);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
}

bool Budget::spent() const { return alarm_.rang || threadCpuNs() > deadlineNs_; }

// From the calling-off thread, under the call-off's lock: the timer goes off as the reader next runs.
void Budget::ringNow() {
    alarm_.rang = 1;
    if (timed_) {
        const itimerspec when{{0, 0}, inNs(1)};
        timer_settime(timer_, 0, &when, nullptr);
    }
}

// Every block the parser holds, so that a parse given up halfway frees what it had.
struct Tree::Block {
    Block* previous;
    Block* next;
};

// What the parser is given stays aligned as malloc's own.
static_assert(sizeof(void*) != 8 || 2 * sizeof(void*) % alignof(std::max_align_t) == 0);

// The allocator's marks are for a signal taken by this same thread: relaxed, kept in order by signal fences.
void* Tree::allocate(void* self, size_t size) {
    auto* t = static_cast<Tree*>(self);
    Alarm& alarm = t->budget_.alarm_;
    // Nothing here has a destructor: the jump leaves only the parser's own frames.
    if (alarm.rang.load(std::memory_order_relaxed) ||
        (!t->budget_.timed_ && ++t->calls_ % kCheckEvery == 0 && t->budget_.spent()))
        leave(alarm);
    alarm.inAllocator.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!b) std::abort();  // as the parser's own allocator does
    b->previous = nullptr;
    b->next = t->blocks_;
    if (t->blocks_) t->blocks_->previous = b;
    t->blocks_ = b;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    alarm.inAllocator.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (alarm.rang.load(std::memory_order_relaxed)) leave(alarm);
    return b + 1;
}

void Tree::deallocate(void* self, void* p) {
    if (!p) return;
    auto* t = static_cast<Tree*>(self);
    Alarm& alarm = t->budget_.alarm_;
    alarm.inAllocator.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    Block* b = static_cast<Block*>(p) - 1;
    if (b->previous)
        b->previous->next = b->next;
    else
        t->blocks_ = b->next;
    if (b->next) b->next->previous = b->previous;
    std::free(b);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    alarm.inAllocator.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (alarm.rang.load(std::memory_order_relaxed)) leave(alarm);
}

void Tree::freeAll() {
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

Tree::Tree(const QByteArray& bytes, Budget& budget) : budget_(budget), options_(kGumboDefaultOptions) {
    options_.allocator = &Tree::allocate;
    options_.deallocator = &Tree::deallocate;
    options_.userdata = this;
    options_.max_errors = 0;
    if (budget.spent()) throw tooComplex(budget);
    Alarm& alarm = budget.alarm_;
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) == 0) {
        alarm.jump = &jump;
        output_ = gumbo_parse_with_options(&options_, bytes.constData(), static_cast<size_t>(bytes.size()));
        alarm.jump = nullptr;
        return;
    }
    alarm.jump = nullptr;
    alarm.inAllocator = 0;
    output_ = nullptr;
    freeAll();
    throw tooComplex(budget);
}

Tree::~Tree() {
    if (output_) gumbo_destroy_output(&options_, output_);
    freeAll();
}

}  // namespace gumbobound
