#pragma once

#include "platform/files/testing/LoopbackServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

namespace office::testing {

// An HTTP server on 127.0.0.1 that serves a small PNG for any path and keeps the request line of every
// request it gets: a document's remote picture that is fetched shows here.
class PictureServer {
public:
    PictureServer();
    // http://127.0.0.1:<port>/<name>
    QString url(const QString& name) const;
    QStringList requests() const;

private:
    void serve(int descriptor, const std::atomic<bool>& ending);

    QByteArray png_;
    mutable std::mutex mutex_;
    QStringList requests_;
    files::testing::LoopbackServer server_;  // last: its threads use the members above
};

// A Word document (.docx, written here) whose body is the paragraph `text` and then a picture linked to
// url, not stored in the file.
void writeDocxLinkingPicture(const QString& path, const QString& text, const QString& url);

// Whether the file holds url, as bytes or as UTF-16 (Word 97 keeps field codes in either).
bool fileHolds(const QString& path, const QString& url);

}  // namespace office::testing
