#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The content files under the program folder: Word documents in worddata, page-editor documents
// (".wlm") and their HTML output (".htm") in htmldata, named by the time they were made.
namespace contentfiles {

LM_CONTENTEDIT_EXPORT QString wordFolder();  // <program folder>/worddata
LM_CONTENTEDIT_EXPORT QString pageFolder();  // <program folder>/htmldata

// The time stamp of a name: date and time as "yyyyMMddHHmmss".
LM_CONTENTEDIT_EXPORT QString stamp(const QDateTime& at);

// Makes a new empty file folder/<stamp><ext>; when that name is taken, the stamp gets "_1", "_2" … so no
// file is ever overwritten. Returns the path. Throws std::runtime_error when no file can be made.
LM_CONTENTEDIT_EXPORT QString newFile(const QString& folder, const QString& ext, const QDateTime& at = QDateTime::currentDateTime());

// Copies src to a new file of that kind and returns its path. A source that cannot be read (no regular file,
// beyond namedfile::kDocumentBytes: refused unread), or a copy that fails, throws std::runtime_error and
// leaves no new file.
LM_CONTENTEDIT_EXPORT QString CopyDocFile(const QString& src, const QDateTime& at = QDateTime::currentDateTime());
LM_CONTENTEDIT_EXPORT QString CopyWlmFile(const QString& src, const QDateTime& at = QDateTime::currentDateTime());

// The HTML output beside a page-editor document: its extension replaced, its folder kept.
LM_CONTENTEDIT_EXPORT QString htmlOutputOf(const QString& wlmPath);

// Removes the files of a content that lie in the library's own folders; a path elsewhere (a file the user
// keeps) is never touched. Files that are already gone are passed over.
LM_CONTENTEDIT_EXPORT void removeOwnFiles(const QStringList& paths);

}  // namespace contentfiles
