#pragma once

#include "lm_labelprint/lm_labelprint_export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The card kinds of CardRule.ini: one section per kind, named as the list shows it, with ten whole
// numbers (lengths in twips). The file is Shift-JIS (CP932); section and key names are compared without
// regard to case, values are trimmed and lose one pair of surrounding quotes, ';' starts a comment line.
namespace labelprint {

struct CardKind {
    QString name;
    int cardHeigh = 2000;
    int cardWidth = 4500;
    int column = 2;
    int row = 7;
    int orientation = 0;  // 0 portrait, 1 landscape
    int papersize = 9;    // the print layer's paper codes
    int marginLeft = 1440;
    int marginTop = 1440;
    int alternationHeigh = 0;
    int alternationWidth = 0;

    long long cardsPerPage() const { return static_cast<long long>(column) * row; }
};

// The layout shown before a kind is chosen: two columns of seven 4500 x 2000 twips cards on A4, portrait,
// at the page's margins of 1440 twips. It does not come from the file.
LM_LABELPRINT_EXPORT CardKind defaultCardKind();

class LM_LABELPRINT_EXPORT CardRules {
public:
    // The ten keys, spelled as the file spells them.
    static const QStringList& keys();

    static CardRules parse(const QByteArray& cp932);
    // A file that is missing or cannot be read has no kinds.
    static CardRules read(const QString& path);

    // Section names in file order; a name given twice is listed once.
    QStringList sections() const;
    // The value of a key ("" when the section or the key is missing); the first of a name given twice.
    QString value(const QString& section, const QString& key) const;

    // The kind named by a section, or nothing with the reason it cannot be used (a key missing or not a
    // whole number, no column or row, an orientation or paper the program does not know) in *refusal.
    std::optional<CardKind> kind(const QString& section, QString* refusal) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Section* find(const QString& section) const;

    QList<Section> sections_;
};

}  // namespace labelprint
