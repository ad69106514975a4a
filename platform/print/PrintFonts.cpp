/*
 * Supplies the fonts printed pages are drawn with. printFamily keeps a requested family when it is
 * installed and otherwise falls back to VL Gothic, then to the first Japanese family. Its answer
 * for each requested name is cached for the life of the process. twipsFont builds a font on that
 * family.
 */
#include "platform/print/PrintFonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace print {
namespace {

QString substituteFamily() {
    if (QFontDatabase::hasFamily(u"VL Gothic"_s)) return u"VL Gothic"_s;
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    return japanese.isEmpty() ? QString() : japanese.front();
}

}  // namespace

QString printFamily(const QString& requested) {
    // Never cleared, so a family installed after its first lookup keeps its old answer. An empty
    // request caches the substitute too.
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(requested);
    if (known != resolved.constEnd()) return *known;
    const QString family = !requested.isEmpty() && QFontDatabase::hasFamily(requested) ? requested : substituteFamily();
    resolved.insert(requested, family);
    return family;
}

QFont twipsFont(const QString& family, double points, bool bold) {
    QFont font(printFamily(family));
    // Rounding to the nearest pixel and then to at least 1: 10.5 points gives 210, and 0.02 points
    // gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 20))));
    font.setBold(bold);
    // Lines are broken once, when measured; hinting would make the widths depend on the device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

}  // namespace print
