#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The text routines of mail message assembly.
namespace basSenderTools {

// The six questionnaire placeholders and their values, in the order they are filled: "#%USERID#%",
// "#%DIS_CODE#%", "#%ENQ_NAME#%", "#%RECIPT_NAME#%", "#%RECIPT_ADDRESS#%", "#%RETURN_URL#%". The recipient's
// name and address come from address data and are HTML-escaped, so they cannot add markup.
LM_DISPATCH_EXPORT QList<std::pair<QString, QString>> EnqPlaceholders(const QString& userId, const QString& stamp,
                                                                     const QString& subject, const QString& name,
                                                                     const QString& address, const QString& returnUrl);
// Fills the questionnaire placeholders of an HTML text (EnqPlaceholders), in their order.
LM_DISPATCH_EXPORT QString FillEnqPlaceholders(const QString& text, const QString& userId, const QString& stamp,
                                               const QString& subject, const QString& name, const QString& address,
                                               const QString& returnUrl);

// The Content-ID of the index-th image: year, month, day, hour, minute, second and index as decimal
// texts without padding or separators.
LM_DISPATCH_EXPORT QString MakeContentId(int index, const QDateTime& now = QDateTime::currentDateTime());

// Where a URL of the HTML names a file.
struct FileUrl {
    enum class Place {
        None,       // no file: a web address, cid:, a relative URL
        Here,       // a file of this machine: path
        Elsewhere,  // a file that is not this machine's to read: another host's file: URL, a Windows or UNC path
    };
    Place place = Place::None;
    QString path;
};
// An absolute path "/…" (also written with backslashes, "\home\u\a.png", as a browser takes them) or a "file:"
// URL without a host or naming this machine (localhost, a loopback address, this machine's name) is Here;
// any other file: URL, a Windows path (anything holding ":\", "C:/…") and a UNC path ("\\server\share") is
// Elsewhere.
LM_DISPATCH_EXPORT FileUrl FileOf(const QString& url);
// True for this machine's own names: localhost (also "localhost."), a loopback address (127.0.0.0/8, ::1, an
// IPv4-mapped 127 address), the machine's host name.
LM_DISPATCH_EXPORT bool NamesThisMachine(const QString& host);

}  // namespace basSenderTools
