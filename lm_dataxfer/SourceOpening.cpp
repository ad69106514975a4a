/*
 * Opens sources for the windows and runs, and turns reader failures into window text. open_source
 * refuses a file this process holds before the reader opens it. source_column_name maps 1-based
 * positions to the reader's names. The two failure functions strip the path prefix from the
 * reader's message and pick a sentence by the failure's reason.
 */
#include "lm_dataxfer/SourceOpening.h"

#include "platform/db/OpenFiles.h"

namespace xfer {

void open_source(const QString& path, sources::SourceReader& reader, sources::FileHold hold, int ownDescriptors,
                 const std::function<void()>& between) {
    // The open book is never read by path: closing it again would drop the engine's locks on it.
    if (ownDescriptors == 0 ? db::isOpenHere(path) : db::descriptorsOn(path) > ownDescriptors)
        throw sources::SourceError(sources::SourceError::Reason::Unreadable, path + QStringLiteral(": 使用中です"));
    reader.open(path, hold, between);
}

QString source_column_name(const sources::SourceReader& reader, int position) {
    // The reader counts from 0: position 1 reads field 0.
    const QString name = reader.fieldName(position - 1);
    return sources::isGeneratedName(name, position) ? QString() : name;
}

QString sourceFailureReason(const QString& path, const sources::SourceError& e) {
    const QString prefix = path + u": ";
    // Example: "a.csv: bad line" gives "bad line"; a message without the prefix is returned whole.
    return e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
}

QString sourceFailureText(const QString& path, const sources::SourceError& e) {
    using R = sources::SourceError::Reason;
    switch (e.reason()) {
    case R::NotCp932:
        return QStringLiteral("ファイル'%1'はShift-JIS（CP932）のテキストではありません。Shift-JIS（CP932）で保存し直してください。")
            .arg(path);
    case R::Missing: return QStringLiteral("ファイル'%1'が存在しません。").arg(path);
    case R::NoPermission: return QStringLiteral("ファイル'%1'を読み込む権限がありません。").arg(path);
    case R::TooLarge: return QStringLiteral("ファイル'%1'は大きすぎて読み込めません。").arg(path);
    case R::Changed:
        return QStringLiteral("ファイル'%1'は読み込み中に変更されました。").arg(path) + u'\n' + sourceFailureReason(path, e);
    case R::Unreadable: {
        const QString inUse = path + QStringLiteral("\n他のアプリケーションが使用していますので、処理できません");
        // The system's detail, when present, goes on its own line.
        return e.detail().isEmpty() ? inUse : inUse + u'\n' + e.detail();
    }
    // These reasons fall through to the general format message below.
    case R::UnknownKind:
    case R::Damaged:
    case R::Encrypted: break;
    }
    // What the reader found, under the general line: a value too long names its line.
    const QString reason = sourceFailureReason(path, e);
    const QString general = path + QStringLiteral("のデータフォーマットが正しくない。");
    return reason.isEmpty() ? general : general + u'\n' + reason;
}

}  // namespace xfer
