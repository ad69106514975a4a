#pragma once

#include <QString>
#include <QTextDocument>

namespace print {

// A text document that loads images and style sheets only from local files: file: URLs and paths
// relative to a base folder. Anything else (http, https, data, qrc…) gives nothing, so printing a page
// never reaches the network nor the program's own resources. A file the process has open (the open book)
// is never read: an image of it is blank. Nor is anything but a regular file (a FIFO, a device or a link to
// one, never waited on) or a file beyond kMaxResourceBytes: an image of one is blank too.
class LocalTextDocument : public QTextDocument {
public:
    // A picture or a style sheet of a page, however large it may be, is less.
    static constexpr qsizetype kMaxResourceBytes = qsizetype(64) << 20;

    explicit LocalTextDocument(QObject* parent = nullptr) : QTextDocument(parent) {}

    // Relative paths are resolved against this folder; without one they give nothing.
    void setBaseFolder(const QString& folder);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString baseFolder_;
};

}  // namespace print
