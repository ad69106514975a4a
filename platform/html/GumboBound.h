#pragma once

#include "platform/html/HtmlUrls.h"

#include <QByteArray>

#include <gumbo.h>

#include <cstdint>

// Gumbo's parse within a bound. Deeply nested markup (thousands of unclosed elements) costs the parser time
// that grows with the square of its size; a page that takes longer than the bound is refused
// (htmlurls::TooComplex) rather than left to hold its caller.
namespace gumbobound {

// The processor time one page may take, its nested documents included (shared by the parses it makes).
class Budget {
public:
    explicit Budget(const htmlurls::Bound& bound);
    bool spent() const;  // checked by the thread that parses
    const htmlurls::Bound& bound() const { return bound_; }

private:
    htmlurls::Bound bound_;
    std::int64_t deadlineNs_;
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
    void* jump_ = nullptr;  // the std::jmp_buf of the parse in progress
    GumboOutput* output_ = nullptr;
};

}  // namespace gumbobound
