#include "webloom/PageHtml.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace pagehtml {
namespace {

const QString kFormStart = u"<!-- webloom questionnaire -->"_s;
const QString kFormEnd = u"<!-- /webloom questionnaire -->"_s;

// The fields of the questionnaire the sending engine fills for each address.
QString questionnaireForm(const QString& address) {
    QString form = kFormStart + u"\n<form method=\"post\" action=\""_s + address.toHtmlEscaped() + u"\">\n"_s;
    for (const QString& field : {u"USERID"_s, u"DIS_CODE"_s, u"ENQ_NAME"_s, u"RECIPT_NAME"_s, u"RECIPT_ADDRESS"_s,
                                 u"RETURN_URL"_s})
        form += u"<input type=\"hidden\" name=\""_s + field.toLower() + u"\" value=\"#%"_s + field + u"#%\" />\n"_s;
    form += u"<input type=\"submit\" value=\"アンケートに回答する\" />\n</form>\n"_s + kFormEnd + u'\n';
    return form;
}

}  // namespace

QString fromDocument(const QString& documentHtml, const QString& questionnaireAddress) {
    QString page = documentHtml;
    page.remove(u"<meta name=\"qrichtext\" content=\"1\" />"_s);
    page.replace(u"<meta charset=\"utf-8\" />"_s,
                 u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\" />"_s);
    static const QRegularExpression media(u"<img src=\"%1([^\"]*)\"([^>]*?)\\s*/>"_s.arg(kMediaPrefix));
    // <img src="webloom-media:{{動画}}" /> becomes <embed src="{{動画}}" />; any other attributes are
    // kept.
    page.replace(media, u"<embed src=\"\\1\"\\2 />"_s);
    if (!questionnaireAddress.isEmpty()) {
        const qsizetype end = page.lastIndexOf(u"</body>"_s);
        // The form goes before the last </body>, or at the end when there is none.
        page.insert(end < 0 ? page.size() : end, questionnaireForm(questionnaireAddress));
    }
    return page;
}

QString toDocument(const QString& pageHtml) {
    QString html = pageHtml;
    const qsizetype from = html.indexOf(kFormStart);
    // Only a start marker with an end marker after it is cut, both markers included.
    if (const qsizetype to = html.indexOf(kFormEnd, from); from >= 0 && to > from)
        html.remove(from, to + kFormEnd.size() - from);
    // Case-insensitive and with an optional slash, so a hand-typed <EMBED src="a.mp4"> maps back
    // too.
    static const QRegularExpression embed(u"<embed\\s+src=\"([^\"]*)\"([^>]*?)\\s*/?>"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    html.replace(embed, u"<img src=\"%1\\1\"\\2 />"_s.arg(kMediaPrefix));
    return html;
}

}  // namespace pagehtml
