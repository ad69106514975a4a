/*
 * Stores a document as a UTF-8 file made of the magic line, header lines, an empty line and the
 * HTML; write goes through files::replaceWhole and read parses the same layout back.
 */
#include "webloom/WlmFile.h"

#include "platform/files/WholeFile.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace wlmfile {
namespace {

const QByteArray kMagic = "WEBLOOM 1";
const QByteArray kQuestionnaire = "questionnaire";

}  // namespace

bool write(const QString& path, const Document& document) {
    QString address = document.questionnaireAddress;
    // The first empty line ends the header, so a line break in the address would end it early.
    address.remove(u'\r').remove(u'\n');  // one header line
    QByteArray bytes = kMagic + '\n' + kQuestionnaire + ": " + address.toUtf8() + "\n\n" + document.html.toUtf8();
    // A full disk keeps the document as it was.
    return files::replaceWhole(path, bytes, files::Replaced::AsBefore);
}

std::optional<Document> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // The body may hold empty lines of its own; only the first "\n\n" counts, and the HTML starts
    // two bytes after it.
    const qsizetype bodyAt = bytes.indexOf("\n\n");
    if (bodyAt < 0) return std::nullopt;
    const QList<QByteArray> lines = bytes.left(bodyAt).split('\n');
    if (lines.isEmpty() || lines.first() != kMagic) return std::nullopt;
    Document document;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // A name must come before the colon; the last questionnaire line wins and its value is
        // trimmed.
        if (colon > 0 && line.left(colon) == kQuestionnaire)
            document.questionnaireAddress = QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    document.html = QString::fromUtf8(bytes.mid(bodyAt + 2));
    return document;
}

}  // namespace wlmfile
