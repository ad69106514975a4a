/*
 * Two thin wrappers over libcups: one reads a named queue's device-uri option and strips any user
 * info from it, the other turns name/value pairs into a libcups option array, submits a file as
 * one job and frees the array.
 */
#include "platform/print/CupsQueue.h"

#include <cups/cups.h>

#include <QFile>
#include <QUrl>

namespace print::cups {

QString deviceOf(const QString& queue) {
    // cupsGetNamedDest gives null for a queue it cannot find; a found destination is freed with
    // cupsFreeDests below.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!dest) return {};
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    // The URI is copied before the destination is freed, since cupsGetOption points into dest's
    // option array.
    const QString text = uri ? QString::fromUtf8(uri) : QString();
    cupsFreeDests(1, dest);
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url.toString(QUrl::RemoveUserInfo) : QString();
}

int submit(const QString& queue, const QString& file, const QString& title,
           const QList<QPair<QByteArray, QByteArray>>& options, QString* error) {
    int count = 0;
    cups_option_t* list = nullptr;
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.constData(), value.constData(), count, &list);
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), QFile::encodeName(file).constData(),
                       title.toUtf8().constData(), count, list);
    cupsFreeOptions(count, list);
    if (job <= 0 && error) *error = QString::fromUtf8(cupsLastErrorString());
    return job > 0 ? job : 0;
}

}  // namespace print::cups
