#include "platform/html/GumboBound.h"

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <new>

using namespace Qt::StringLiterals;

namespace gumbobound {
namespace {

std::int64_t threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The clock is read once every so many allocations: the parser allocates for every token, and reading the
// clock each time would cost more than a plain page's parse.
constexpr unsigned kCheckEvery = 256;

}  // namespace

Budget::Budget(const htmlurls::Bound& bound)
    : bound_(bound), deadlineNs_(threadCpuNs() + std::int64_t(bound.cpuMs) * 1'000'000) {}

bool Budget::spent() const { return threadCpuNs() > deadlineNs_; }

// Every block the parser holds, so that a parse given up halfway frees what it had.
struct Tree::Block {
    Block* previous;
    Block* next;
};

// What the parser is given stays aligned as malloc's own.
static_assert(sizeof(void*) != 8 || 2 * sizeof(void*) % alignof(std::max_align_t) == 0);

void* Tree::allocate(void* self, size_t size) {
    auto* t = static_cast<Tree*>(self);
    // Nothing here has a destructor: the jump leaves only the parser's own frames.
    if (++t->calls_ % kCheckEvery == 0 && t->jump_ && t->budget_.spent())
        std::longjmp(*static_cast<std::jmp_buf*>(t->jump_), 1);
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!b) std::abort();  // as the parser's own allocator does
    b->previous = nullptr;
    b->next = t->blocks_;
    if (t->blocks_) t->blocks_->previous = b;
    t->blocks_ = b;
    return b + 1;
}

void Tree::deallocate(void* self, void* p) {
    if (!p) return;
    auto* t = static_cast<Tree*>(self);
    Block* b = static_cast<Block*>(p) - 1;
    if (b->previous)
        b->previous->next = b->next;
    else
        t->blocks_ = b->next;
    if (b->next) b->next->previous = b->previous;
    std::free(b);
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
    std::jmp_buf jump;
    jump_ = &jump;
    if (setjmp(jump) == 0) {
        output_ = gumbo_parse_with_options(&options_, bytes.constData(), static_cast<size_t>(bytes.size()));
        jump_ = nullptr;
        return;
    }
    jump_ = nullptr;
    freeAll();
    throw htmlurls::TooComplex(
        u"HTMLが複雑すぎるため読み取れません（入れ子が深すぎるか大きすぎます。読み取りに %1 秒以上かかります）"_s.arg(
            double(budget.bound().cpuMs) / 1000.0));
}

Tree::~Tree() {
    if (output_) gumbo_destroy_output(&options_, output_);
    freeAll();
}

}  // namespace gumbobound
