#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The text routines of mail message assembly.
namespace basSenderTools {

// Fills the six questionnaire placeholders of an HTML text, in this order: "#%USERID#%", "#%DIS_CODE#%",
// "#%ENQ_NAME#%", "#%RECIPT_NAME#%", "#%RECIPT_ADDRESS#%", "#%RETURN_URL#%". The recipient's name and
// address come from address data and are HTML-escaped, so they cannot add markup.
LM_DISPATCH_EXPORT QString FillEnqPlaceholders(const QString& text, const QString& userId, const QString& stamp,
                                               const QString& subject, const QString& name, const QString& address,
                                               const QString& returnUrl);

// The Content-ID of the index-th image: year, month, day, hour, minute, second and index as decimal
// texts without padding or separators.
LM_DISPATCH_EXPORT QString MakeContentId(int index, const QDateTime& now = QDateTime::currentDateTime());

// The value of every src and background attribute of the HTML's tags, in order: where it starts, how long it
// is, and the value itself (entities &amp; &quot; &#39; &lt; &gt; decoded).
struct AttributeValue {
    qsizetype start = 0;
    qsizetype length = 0;
    QString value;
};
LM_DISPATCH_EXPORT QList<AttributeValue> ImageAttributes(const QString& html);

// The local file an attribute value names: an absolute path "/…" or a "file://" URL; "" for anything else.
LM_DISPATCH_EXPORT QString LocalPathOf(const QString& value);

// The local files the HTML's src and background values name (LocalPathOf), as written, in the order found,
// each once.
LM_DISPATCH_EXPORT QStringList LocalPaths(const QString& html);

// The HTML with every src or background value that names one of the paths replaced by "cid:" and that
// path's Content-ID (ids[i] belongs to paths[i]).
LM_DISPATCH_EXPORT QString ReplaceImageSources(const QString& html, const QStringList& paths, const QStringList& ids);

}  // namespace basSenderTools
