#pragma once

#include <QString>

#include <optional>

// The editor's document file (".wlm"), UTF-8 text:
//   WEBLOOM 1
//   questionnaire: <address>
//   <empty line>
//   <the document's rich text as HTML>
// Header lines are "name: value"; unknown ones are passed over, so later versions can add some.
namespace wlmfile {

struct Document {
    QString html;
    QString questionnaireAddress;
};

// Writes the whole file or nothing (the file that was there stays); false when it cannot be written.
bool write(const QString& path, const Document& document);
// nullopt when the file cannot be read or is no document of ours.
std::optional<Document> read(const QString& path);

}  // namespace wlmfile
