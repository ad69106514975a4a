#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// How one source value becomes the values of address fields: divided among the fields a source column
// feeds, then tested and converted by each field's type (ATTR) into the value that is bound. Plain
// functions, shared by the runs and the manual screens.
namespace xfer {

// A field's share of a mapped source value.
struct FieldPiece {
    QString fieldId;
    QString text;
};

// True for a text of nothing but blanks (U+0020), the empty text included.
bool isBlankText(const QString& text);

// Divides value among ids (joined by ","). One id takes the whole value. With several, each but the
// last takes the text before the value's first blank and leaves the rest to the next; when the rest
// holds no blank (or is a single blank) that field takes all of it and the next ones get a blank. The
// last takes whatever remains. Pieces of nothing but blanks are left out ("Yamada Taro Jr" over NAME1,
// NAME2 gives Yamada and Taro Jr; "Yamada" gives Yamada and nothing for NAME2).
std::vector<FieldPiece> fieldPieces(const QString& value, const QString& ids);
// The same with the ids already split.
std::vector<FieldPiece> fieldPieces(const QString& value, const QStringList& ids);
// The same pieces handed to piece(index of the field's id in ids, text) in order, without lists, until it
// returns false; false then.
template <class Piece>
bool eachFieldPiece(const QString& value, const QStringList& ids, Piece piece) {
    if (ids.isEmpty()) return true;
    QString rest = value;
    for (qsizetype i = 0; i + 1 < ids.size(); ++i) {
        const qsizetype blank = rest.indexOf(u' ');
        QString text;
        if (rest == QStringView(u" ") || blank < 0) {
            text = rest;
            rest = QStringLiteral(" ");
        } else {
            text = rest.left(blank);
            rest = rest.mid(blank + 1);
        }
        if (!isBlankText(text) && !piece(i, text)) return false;
    }
    return isBlankText(rest) || piece(ids.size() - 1, rest);
}

// The tests of the field types, on a piece of text:
// N: every "," removed, then a plain number (sign, digits, one point, exponent; blanks around it).
std::optional<double> numberValue(const QString& text);
// D: a date, or a date and time (addressstore::typedDate).
// B: True or False (any case), or a number (0 is False, any other True).
std::optional<bool> booleanValue(const QString& text);

// The first `size` characters (size 0 or less: the whole text).
QString cutToSize(const QString& text, int size);
// The line a run's or a command's message gives for the values it stored cut.
QString cutValuesLine(qint64 count);

enum class WriteKind {
    Insert,  // a new address
    Merge,   // a field of a matched address
};

// A piece converted for its field.
struct Converted {
    enum State {
        Value,    // bind `value`
        LeftOut,  // nothing to write for this field
        Failed,   // the piece does not pass its field's test: the record is rejected
    };
    State state = Failed;
    QVariant value;
    bool cut = false;  // the piece was longer than its field and lost its end
};

// Converts a piece for a field of type attr ('T', 'N', 'D', 'B', 'M') and size (characters; the field
// list gives 2000 for a field without one). Text is cut to the size (memo only in a merge; a new
// address keeps the whole memo); the cut comes first and the value is bound, so quotes need no
// doubling. A number or date cut in a merge must still read as one. An insert leaves a piece out that
// is blank after the cut. A value that was cut says so, for the count the user is told.
Converted convertPiece(const QString& piece, const QString& attr, int size, WriteKind kind);

// A key value of a record as the key look-up compares it: Null for an empty value (matching only a
// Null field); otherwise the value typed by the field's ATTR (a number, a date's stored text, a
// Boolean, or the text as it stands). None when the value cannot be of that type, so no address can
// hold it.
std::optional<QVariant> keyValue(const QString& value, const QString& attr);

}  // namespace xfer
