#include "lm_dataxfer/SourceOpening.h"

using namespace Qt::StringLiterals;

namespace xfer {

void open_source(const QString& path, sources::SourceReader& reader) { reader.open(path); }

QString source_column_name(const sources::SourceReader& reader, int position) {
    const QString name = reader.fieldName(position - 1);
    return sources::isGeneratedName(name, position) ? QString() : name;
}

QString sourceFailureText(const QString& path, const sources::SourceError& e) {
    using R = sources::SourceError::Reason;
    switch (e.reason()) {
    case R::NotCp932:
        return u"ファイル'%1'はShift-JIS（CP932）のテキストではありません。Shift-JIS（CP932）で保存し直してください。"_s.arg(path);
    case R::Missing: return u"ファイル'%1'が存在しません。"_s.arg(path);
    case R::NoPermission: return u"ファイル'%1'を読み込む権限がありません。"_s.arg(path);
    case R::Unreadable: return u"ファイル'%1'を読み込めませんでした。\n%2"_s.arg(path, e.detail());
    case R::UnknownKind:
    case R::Damaged:
    case R::Encrypted: break;
    }
    return path + u"のデータフォーマットが正しくない。"_s;
}

}  // namespace xfer
