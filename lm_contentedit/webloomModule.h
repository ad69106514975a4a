#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QString>

// The page editor bridge (libwebloomlib.so), loaded by name at its first use; each function is found by
// its name. Texts go as NUL-terminated Shift-JIS copies. Each call blocks until the editor has done the
// command and gives 1 or 0; a library or function that cannot be found gives 0, and the user is told once.
namespace webloomModule {

LM_CONTENTEDIT_EXPORT int OpenWebloom(const QString& mode);
LM_CONTENTEDIT_EXPORT int CloseWebloom();
LM_CONTENTEDIT_EXPORT int OpenWlmFile(const QString& path);
LM_CONTENTEDIT_EXPORT int SaveWlmFile(const QString& path);
LM_CONTENTEDIT_EXPORT int OutputHtml(const QString& path);
LM_CONTENTEDIT_EXPORT int InsertText(const QString& text);
LM_CONTENTEDIT_EXPORT int InsertObjImage(const QString& text);
LM_CONTENTEDIT_EXPORT int InsertObjMultiMedia(const QString& text);
LM_CONTENTEDIT_EXPORT int SetCgiAddress(const QString& address);
// The editor's window (an X11 window id); 0 when there is none or it cannot be asked (a bridge without the
// function is not told about).
LM_CONTENTEDIT_EXPORT quint64 WebloomWindow();

}  // namespace webloomModule
