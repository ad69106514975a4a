#pragma once

#include "lm_labelprint/lm_labelprint_export.h"

#include <QString>
#include <QStringList>

namespace print {
class PrintDocument;
}

// The sample card of the printed-field set-up: the chosen field names where a card prints their values.
namespace samplecard {

// "〒000-0000" for a text of digits (padded with zeros in front, longer ones keep every digit before
// the hyphen); any other text unchanged.
LM_LABELPRINT_EXPORT QString zipFormat(const QString& text);

// Draws the card on doc as a one-page document. names: the texts of slots 0 to 11.
LM_LABELPRINT_EXPORT void draw(print::PrintDocument& doc, const QStringList& names, const QString& honorific);

}  // namespace samplecard
