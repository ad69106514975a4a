#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QString>
#include <QVariant>

class QWidget;

// The content library of a book, for the main window's content command: set the four properties, then
// content_show. The library window stays open after this object is gone.
class LM_CONTENTEDIT_EXPORT contentsClass {
public:
    QString CONNECT_STRING;           // the open book
    QString SQL_STRING;               // "SELECT * FROM ADDRESS…" of the addresses chosen, for the preview
    QString CGI_ADDRESS;              // the questionnaire address, for the page editor ("" when none)
    QWidget* WindowHandle = nullptr;  // the caller's window, hidden by the caller and shown when the library closes

    // Opens the library window modeless and returns at once (the result is always empty). A book that
    // cannot be opened throws db::Error; the caller's window is shown again first.
    QVariant content_show();
};
