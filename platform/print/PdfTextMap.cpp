/*
 * Adds missing map entries to a PDF written by Qt so that text beyond 16 bits can be extracted. It
 * finds Type0 fonts whose ToUnicode stream is unfiltered and parses each map's bfrange and bfchar
 * entries. Only then does it replay the source's pages once into a recording paint engine, which
 * numbers each face's glyphs in order of first use with the characters drawn. The one face whose
 * numbering agrees with a map supplies entries for the characters above 0xFFFF that the map lacks.
 * The edited maps are appended as an incremental update with their own xref section, and a trailer
 * whose /Prev points to the old one.
 */
#include "platform/print/PdfTextMap.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

#include "platform/print/PageSource.h"

using namespace Qt::StringLiterals;

namespace print {
namespace {

// A face's glyphs in the order of first use, each with the character it was drawn for (0 for none known).
struct FaceGlyphs {
    QRawFont font;
    QHash<quint32, int> index;      // glyph -> number given by the writer
    QList<quint32> glyphs{0};       // by number; 0 is the empty glyph
    QList<char32_t> characters{0};  // by number

    // Whether the writer's own map agrees at that number: it names the first character of 16 bits that
    // has the glyph (a tab for the space), so glyphs are compared, not characters.
    bool sameGlyph(int number, char32_t written) const {
        // A number beyond what was recorded cannot agree.
        if (number >= glyphs.size()) return false;
        if (characters[number] == written) return true;
        // The map's character is turned back into a glyph of this face, so a different character
        // with the same glyph still agrees.
        const QList<quint32> g = font.glyphIndexesForString(QString::fromUcs4(&written, 1));
        return g.size() == 1 && g.front() == glyphs[number];
    }
};

// Takes the text items the painter hands over, as the PDF writer gets them (one face each).
class TextRecorder : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating anything with paths, so text reaches
    // drawTextItem as text items.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Only text counts: everything else is dropped unseen.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF&, const QTextItem& item) override {
        // Each font key is resolved to a raw face only once.
        auto known = rawFonts_.constFind(item.font().key());
        if (known == rawFonts_.constEnd()) known = rawFonts_.insert(item.font().key(), QRawFont::fromFont(item.font()));
        const QRawFont& raw = *known;
        const QList<uint> text = item.text().toUcs4();
        if (!raw.isValid() || text.isEmpty()) return;
        // An item drawn in a fallback face belongs to another font of the file: its glyphs are not told apart here.
        for (uint c : text)
            if (!raw.supportsCharacter(c)) return;
        const QList<quint32> glyphs = raw.glyphIndexesForString(item.text());
        // Glyphs and characters are paired by position, so a run whose glyph count differs from
        // its character count cannot be paired.
        if (glyphs.size() != text.size()) return;
        // The key is family and style, so every size of one face shares one numbering.
        FaceGlyphs& face = faces[raw.familyName() + u'\n' + raw.styleName()];
        face.font = raw;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // The first character drawn with a glyph keeps it.
            if (face.index.contains(glyphs[i])) continue;
            // The number is the list's current size; because entry 0 is preset, the first glyph
            // gets 1.
            face.index.insert(glyphs[i], int(face.characters.size()));
            face.glyphs.append(glyphs[i]);
            face.characters.append(text[i]);
        }
    }

    QHash<QString, FaceGlyphs> faces;

private:
    QHash<QString, QRawFont> rawFonts_;  // by QFont::key(): the face a font resolves to
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(TextRecorder* engine) : engine_(engine) {}
    QPaintEngine* paintEngine() const override { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        // At 1440 dots an inch, one device unit is a twip, the unit pages draw in, with no scaling
        // from the painter.
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 1440;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 100000;
        }
    }

private:
    TextRecorder* engine_;
};

QHash<QString, FaceGlyphs> recordFaces(const PageSource& source) {
    TextRecorder engine;
    RecordingDevice device(&engine);
    for (int i = 0; i < source.pageCount(); ++i) {
        // A fresh painter for each page keeps one page's state from reaching the next.
        QPainter painter(&device);
        source.paintPage(painter, i);
    }
    return engine.faces;
}

// One character from the UTF-16 hex of a map entry; 0 for anything else.
char32_t fromHex(const QByteArray& hex) {
    QString utf16;
    // Every four hex digits make one UTF-16 unit, so a surrogate pair reads as one character; for
    // example, "D840DC00" gives U+20000. More than one character, or none, gives 0.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) utf16.append(QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16))));
    const QList<uint> ucs4 = utf16.toUcs4();
    return ucs4.size() == 1 ? ucs4.front() : 0;
}

// The glyph numbers a text map (ToUnicode CMap) gives a character, with that character.
QMap<int, char32_t> readMap(const QByteArray& cmap) {
    QMap<int, char32_t> map;
    static const QRegularExpression range(uR"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(<[0-9A-Fa-f]+>|\[[^\]]*\]))"_s);
    static const QRegularExpression hexes(uR"(<([0-9A-Fa-f]+)>)"_s);
    const auto block = [&](const QByteArray& begin, const QByteArray& end, bool ranges) {
        for (qsizetype from = 0; (from = cmap.indexOf(begin, from)) >= 0;) {
            const qsizetype to = cmap.indexOf(end, from);
            if (to < 0) return;
            const QString body = QString::fromLatin1(cmap.mid(from + begin.size(), to - from - begin.size()));
            // The search resumes at the block's end.
            from = to;
            if (!ranges) {
                static const QRegularExpression pair(uR"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"_s);
                for (auto m = pair.globalMatch(body); m.hasNext();) {
                    const auto p = m.next();
                    map.insert(p.captured(1).toInt(nullptr, 16), fromHex(p.captured(2).toLatin1()));
                }
                continue;
            }
            for (auto m = range.globalMatch(body); m.hasNext();) {
                const auto r = m.next();
                // An array target gives successive numbers successive entries. A single target is
                // counted up, so <0005> <0007> <0041> gives 5→A, 6→B and 7→C.
                const int first = r.captured(1).toInt(nullptr, 16), last = r.captured(2).toInt(nullptr, 16);
                const QString target = r.captured(3);
                if (target.startsWith(u'[')) {
                    int cid = first;
                    for (auto h = hexes.globalMatch(target); h.hasNext() && cid <= last; ++cid)
                        map.insert(cid, fromHex(h.next().captured(1).toLatin1()));
                } else {
                    const char32_t base = fromHex(target.mid(1, target.size() - 2).toLatin1());
                    // An unreadable base (0) skips the whole range.
                    for (int cid = first; cid <= last && base; ++cid) map.insert(cid, base + char32_t(cid - first));
                }
            }
        }
    };
    block("beginbfrange", "endbfrange", true);
    // bfchar is read after bfrange, so a single entry replaces a range's entry for the same
    // number.
    block("beginbfchar", "endbfchar", false);
    return map;
}

// The characters beyond 16 bits of the one face whose numbering agrees with everything the map holds (a map
// that holds nothing but them agrees with any face).
QMap<int, char32_t> missingEntries(const QMap<int, char32_t>& written, const QHash<QString, FaceGlyphs>& faces) {
    QMap<int, char32_t> found;
    int agreeing = 0;
    for (const FaceGlyphs& face : faces) {
        bool agrees = false, contradicts = false;
        for (auto it = written.constBegin(); it != written.constEnd() && !contradicts; ++it) {
            // Number 0 is the empty glyph and says nothing about a face.
            if (it.key() == 0) continue;
            if (face.sameGlyph(it.key(), it.value())) agrees = true;
            else contradicts = true;
        }
        // A map of at most one entry gives no evidence, so any face it does not contradict counts
        // as agreeing.
        const bool onlyBeyond = written.size() <= 1;
        if (contradicts || !(agrees || onlyBeyond)) continue;
        ++agreeing;
        // found keeps the last agreeing face, but it is used only when exactly one face agreed;
        // two or more agreeing faces give nothing.
        found.clear();
        for (int cid = 1; cid < face.characters.size(); ++cid)
            if (face.characters[cid] > 0xFFFF && !written.contains(cid)) found.insert(cid, face.characters[cid]);
    }
    return agreeing == 1 ? found : QMap<int, char32_t>{};
}

QByteArray bfchars(const QMap<int, char32_t>& entries) {
    QByteArray out = QByteArray::number(entries.size()) + " beginbfchar\n";
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const char32_t c = it.value();
        const QString utf16 = QString::fromUcs4(&c, 1);
        // Numbers are four upper-case hex digits and values are UTF-16 units, so 7 with U+20000
        // gives "<0007> <D840DC00>".
        out += '<' + QByteArray::number(it.key(), 16).rightJustified(4, '0').toUpper() + "> <";
        for (QChar unit : utf16) out += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
        out += ">\n";
    }
    return out + "endbfchar\n";
}

QByteArray trailerValue(const QByteArray& trailer, const QByteArray& key) {
    // The value is either a reference "n g R" or a plain number, matched right after the key.
    static const QRegularExpression value(uR"(\s*(\d+\s+\d+\s+R|\d+))"_s);
    const qsizetype at = trailer.lastIndexOf(key);
    if (at < 0) return {};
    const auto m = value.match(QString::fromLatin1(trailer.mid(at + key.size())), 0,
                               QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

}  // namespace

bool addCharactersBeyond16Bits(const PageSource& source, const QString& pdfPath, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error) *error = reason;
        return false;
    };
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) return fail(u"PDFファイル「%1」を読めません。"_s.arg(pdfPath));
    const QByteArray pdf = file.readAll();
    file.close();

    // The writer's fonts: "/Subtype /Type0 ... /ToUnicode n 0 R", the map an unpacked stream.
    static const QRegularExpression font(uR"(/Subtype /Type0[^>]*?/ToUnicode (\d+) 0 R)"_s);
    QHash<QString, FaceGlyphs> faces;
    bool recorded = false;
    QList<std::pair<int, QByteArray>> updates;
    for (auto m = font.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const int object = m.next().captured(1).toInt();
        const QByteArray head = QByteArray::number(object) + " 0 obj";
        // The leading newline keeps "12 0 obj" from matching inside "112 0 obj".
        const qsizetype at = pdf.indexOf(QByteArray("\n" + head));
        if (at < 0) continue;
        const qsizetype start = pdf.indexOf("stream\n", at);
        const qsizetype stop = pdf.indexOf("endstream", start);
        // A filtered (compressed) stream cannot be edited as text, so it is skipped.
        if (start < 0 || stop < 0 || pdf.mid(at, start - at).contains("/Filter")) continue;
        // 7 is the length of "stream\n".
        QByteArray cmap = pdf.mid(start + 7, stop - start - 7);
        if (!cmap.contains("endcmap")) continue;
        // Pages are replayed only once a map worth checking has been found.
        if (!recorded) {
            faces = recordFaces(source);
            recorded = true;
        }
        const QMap<int, char32_t> missing = missingEntries(readMap(cmap), faces);
        if (missing.isEmpty()) continue;
        // New entries go before "endcmap" so they stay inside the map's definition.
        cmap.insert(cmap.indexOf("endcmap"), bfchars(missing));
        updates.append({object, cmap});
    }
    if (updates.isEmpty()) return true;

    // An update appended after the file as written: the new maps take the old ones' numbers.
    const qsizetype lastXref = pdf.lastIndexOf("startxref");
    const QByteArray trailer = pdf.mid(pdf.lastIndexOf("trailer"));
    const QByteArray size = trailerValue(trailer, "/Size"), root = trailerValue(trailer, "/Root"),
                     info = trailerValue(trailer, "/Info");
    const QByteArray previous = trailerValue(pdf.mid(lastXref), "startxref");
    // If the trailer cannot be read, the file is left as written and the call still succeeds.
    if (lastXref < 0 || size.isEmpty() || root.isEmpty() || previous.isEmpty()) return true;

    // Appended objects must start on a line of their own.
    QByteArray tail = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    QList<std::pair<int, qsizetype>> offsets;
    for (const auto& [object, cmap] : updates) {
        // Each offset is where the object's first byte will land: the old file's size plus the
        // part of the tail already built.
        offsets.append({object, pdf.size() + tail.size()});
        // The same object number at generation 0 replaces the old object through the update's
        // xref.
        tail += QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
                " >>\nstream\n" + cmap + "endstream\nendobj\n";
    }
    const qsizetype xref = pdf.size() + tail.size();
    tail += "xref\n";
    // Objects are sorted so the xref subsections ascend.
    std::sort(offsets.begin(), offsets.end());
    for (const auto& [object, offset] : offsets)
        tail += QByteArray::number(object) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // Size, Root and Info are carried over, and /Prev links back to the previous xref so readers
    // still find the untouched objects.
    tail += "trailer\n<< /Size " + size + " /Root " + root + (info.isEmpty() ? QByteArray() : " /Info " + info) +
            " /Prev " + previous + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    // The update counts only if the whole tail was written and flushed.
    if (!file.open(QIODevice::Append) || file.write(tail) != tail.size() || !file.flush())
        return fail(u"PDFファイル「%1」を書き終えられませんでした。"_s.arg(pdfPath));
    return true;
}

}  // namespace print
