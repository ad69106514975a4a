#include "lm_contentedit/lm_contentedit.h"

#include "lm_contentedit/content.h"

#include <QWidget>

QVariant contentsClass::content_show() {
    try {
        content::open(CONNECT_STRING, SQL_STRING, CGI_ADDRESS, WindowHandle);
    } catch (...) {
        // The caller hid its window for the library; without one it would stay hidden for good.
        if (WindowHandle) WindowHandle->show();
        throw;
    }
    return {};
}
