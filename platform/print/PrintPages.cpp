#include "platform/print/PrintPages.h"

#include "platform/files/ProcessFolders.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/PageSource.h"
#include "platform/print/Printers.h"

using namespace Qt::Literals::StringLiterals;

namespace print {

bool printPages(const PageSource& source, const QString& printerName, QString* error,
                const PrintProgress& progress, const QString& title) {
    const auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    if (printerName.isEmpty() || !printerNames().contains(printerName))
        return fail(u"プリンタ「%1」が見つかりません。"_s.arg(printerName));

    // The pages may hold a merged letter (a name and an address): they are drawn in a private folder of
    // this process, which a killed run's successor removes, never in the shared temporary folder.
    std::unique_ptr<QTemporaryDir> folder;
    try {
        folder = files::makeProcessFolder(forms::programFolder() + u"/work/print"_s);
    } catch (const std::exception& e) {
        return fail(u"一時ファイルを作れません: %1"_s.arg(QString::fromLocal8Bit(e.what())));
    }
    if (!folder->isValid()) return fail(u"一時ファイルを作れません: %1"_s.arg(folder->errorString()));
    const QString pdf = folder->filePath(u"print.pdf"_s);
    if (!writePdf(source, pdf, error, progress)) return false;

    const PageSetup setup = source.pageSetup();
    QList<QPair<QByteArray, QByteArray>> options{
        {"media", printerPaperName(printerName, setup.paperCode).toUtf8()}};
    // The pages are already drawn turned; CUPS is told so, as QPrinter itself tells it.
    if (setup.orientation == Orientation::Landscape)
        options.append(qMakePair(QByteArray("landscape"), QByteArray()));
    QString reason;
    if (cups::submit(printerName, pdf, title.isEmpty() ? u"Lumaro"_s : title, options, &reason) == 0)
        return fail(u"プリンタ「%1」が印刷を受け付けませんでした: %2"_s.arg(printerName, reason));
    return true;
}

}  // namespace print
