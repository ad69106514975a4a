#pragma once

#include "lm_mailview/lm_mailview_export.h"

#include <QTextBrowser>

// Shows HTML as a mail reader would without the network: no scripts (a text browser runs none), nothing
// remote loaded, and links not followed. Only local files (absolute paths or file: addresses) are read, as
// the mail run reads them (namedfile::read): never one the process has open (the open book), no FIFO or
// device, nothing beyond what a mail carries; an image of one is blank.
class LM_MAILVIEW_EXPORT LocalBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit LocalBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    // The files read for the pages shown so far (for tests).
    const QList<QUrl>& loaded() const { return loaded_; }

private:
    QList<QUrl> loaded_;
};
