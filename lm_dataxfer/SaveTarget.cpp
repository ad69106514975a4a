#include "lm_dataxfer/SaveTarget.h"

#include "platform/db/OpenFiles.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace xfer {

bool clearSaveTarget(QWidget* parent, const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink()) return true;
    // The open book (or its -wal or -shm) is never replaced, nor asked about.
    if (db::isOpenHere(path)) {
        forms::msgBox(parent, u"そのファイルは使用中です。"_s, forms::Buttons::Ok, forms::Icon::Information);
        return false;
    }
    if (forms::msgBox(parent, u"指定したファイル'%1'が既に存在します、新いファイルを上書きしますか？"_s.arg(file.fileName()),
                      forms::Buttons::OkCancel, forms::Icon::Information) != forms::Answer::Ok)
        return false;
    // The old file stays until a complete new one is renamed onto it: a run that then writes nothing
    // (no data, a cancel, a failure) leaves it as it was.
    if (file.isDir()) {
        forms::msgBox(parent, u"そのファイルは使用中です。"_s, forms::Buttons::Ok, forms::Icon::Information);
        return false;
    }
    return true;
}

QString chooseListFile(QWidget* parent, const QString& startFolder) {
    const QString path = forms::getSaveFileName(
        parent, {u"マージ用ファイル名を入力して保存"_s, startFolder,
                 u"CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt"_s, QString(), kTransferFilePatterns});
    if (path.isEmpty() || !clearSaveTarget(parent, path)) return {};
    return path;
}

}  // namespace xfer
