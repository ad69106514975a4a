#pragma once

#include "addressbook/NamedFile.h"
#include "platform/files/testing/UnfitFiles.h"

#include <QDir>
#include <QList>
#include <QString>

// Word documents a run refuses before it starts, each with the why its message names: gone, no regular file
// (a FIFO, a link to one, a device), beyond what a document may weigh, and the open book (the job fixture's).
struct UnfitDocuments {
    struct Case {
        QString document, why;
    };

    explicit UnfitDocuments(const QDir& folder)
        : files(folder.path(), namedfile::kDocumentBytes + 1),
          gone(folder.filePath(QStringLiteral("gone.doc"))),
          book(folder.filePath(QStringLiteral("job.lmdb"))) {}

    QList<Case> cases() const {
        const QString notRegular = QStringLiteral("通常のファイルではありません");
        return {{gone, QStringLiteral("ファイルがありません")},
                {files.fifo, notRegular},
                {files.linkToFifo, notRegular},
                {QStringLiteral("/dev/null"), notRegular},
                {files.large, QStringLiteral("50,000,000 バイトを超えています")},
                {book, QStringLiteral("使用中です")}};
    }

    files::testing::UnfitFiles files;
    const QString gone;  // made good for the retry
    const QString book;
};
