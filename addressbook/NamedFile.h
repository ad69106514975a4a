#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file the user named (an attachment, a text to take in, a substitution's text file, a content's document):
// read whole, only when
// it is a regular file within a bound, and never when the process holds it (the open book).
namespace namedfile {

// What one mail can carry of files: base64 makes 18,000,000 bytes about 24.6 MB on the wire, within the
// 25 MB the common mail services take in one message.
inline constexpr qsizetype kMailBytes = 18'000'000;

// What a content's Word document (or page) may weigh: a letter's text with a few dozen photos stays well
// within it. Each address's merge copies the document once more, so a file beyond it is refused before it is
// copied rather than copied for minutes.
inline constexpr qsizetype kDocumentBytes = 50'000'000;

// The whole file at path (a link the user chose is followed), or none with why in Japanese ("通常のファイル
// ではありません", "18,000,000 バイトを超えています", "使用中です", …). Nothing waits: a FIFO, a device or a
// link to one is refused at once, and a file beyond max before a byte of it is read.
std::optional<QByteArray> read(const QString& path, qsizetype max, QString* why = nullptr, bool* missing = nullptr);

}  // namespace namedfile
