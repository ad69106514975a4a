#include "platform/fax/FaxProgram.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace fax {

QString resultText(int requestNo, bool normal, const QString& detailCode) {
    return u"%1,%2,%3"_s.arg(requestNo).arg(normal ? u"NORMAL"_s : u"ERROR"_s, detailCode);
}

QString resultItem(const QString& text, int item) {
    const QStringList items = text.split(u',');
    return item >= 1 && item <= items.size() ? items.at(item - 1).trimmed() : QString();
}

QString oneLine(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value)
        if (c.category() != QChar::Other_Control) out += c;
    return out;
}

}  // namespace fax
