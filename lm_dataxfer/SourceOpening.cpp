#include "lm_dataxfer/SourceOpening.h"

#include "platform/db/OpenFiles.h"

namespace xfer {

void open_source(const QString& path, sources::SourceReader& reader) {
    // The open book is never read by path: closing it again would drop the engine's locks on it.
    if (db::isOpenHere(path))
        throw sources::SourceError(sources::SourceError::Reason::Unreadable, path + QStringLiteral(": 使用中です"));
    reader.open(path);
}

QString source_column_name(const sources::SourceReader& reader, int position) {
    const QString name = reader.fieldName(position - 1);
    return sources::isGeneratedName(name, position) ? QString() : name;
}

QString sourceFailureText(const QString& path, const sources::SourceError& e) {
    using R = sources::SourceError::Reason;
    if (e.reason() == R::Missing || e.reason() == R::Unreadable)
        return path + QStringLiteral("\n他のアプリケーションが使用していますので、処理できません");
    return path + QStringLiteral("のデータフォーマットが正しくない。");
}

}  // namespace xfer
