#pragma once

#include "platform/print/PageSetup.h"

class QPainter;

namespace print {

// Pages to show, print or write to PDF. Every page of a source has the same paper and orientation; a
// page is drawn in twips from its top-left corner (the painter is scaled so that one unit is a twip).
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual PageSetup pageSetup() const = 0;
    // index from 0 to pageCount() - 1.
    virtual void paintPage(QPainter& painter, int index) const = 0;
};

}  // namespace print
