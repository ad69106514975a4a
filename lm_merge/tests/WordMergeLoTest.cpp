// The Word merge on the installed word processor: documents built from a flat ODF letter with a header, a
// table and a text frame, saved as Word 97, merged and read back from their PDF.
#include "lm_merge/tests/MergeFixture.h"
#include "platform/document/Office.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <algorithm>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

const char kLetter[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>HEAD {{メール}}</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body><office:text>
  <text:p>BODY {{姓}} {{名}} {{ZZ}} {{a.b}} ｛｛姓｝｝</text:p>
  <text:p>NOTE {{備考}}</text:p>
  <text:p>NEXT</text:p>
  <table:table table:name="T1"><table:table-column/><table:table-row><table:table-cell><text:p>CELL {{姓}}</text:p></table:table-cell></table:table-row></table:table>
  <text:p><draw:frame draw:name="F1" text:anchor-type="paragraph" svg:width="8cm" svg:height="2cm"><draw:text-box><text:p>FRAME {{名}}</text:p></draw:text-box></draw:frame>END {{挨拶}}</text:p>
 </office:text></office:body>
</office:document>
)";

class WordMergeLoTest : public MergeFixture {
protected:
    void SetUp() override {
        if (const QString why = print::testing::pdfToolsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        try {
            office::start();
        } catch (const office::Error& e) {
            GTEST_SKIP() << "no word processor: " << e.description().toStdString();
        }
        MergeFixture::SetUp();
    }
    void TearDown() override {
        send.close_word_app();
        MergeFixture::TearDown();
    }
    // The letter as a Word 97 document.
    QString letter() {
        const QString flat = dir.filePath(u"letter.fodt"_s), doc = dir.filePath(u"letter.doc"_s);
        QFile f(flat);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLetter);
        f.close();
        auto d = office::start()->open(flat);
        d->saveAs(doc);
        d->close(office::Close::Discard);
        return doc;
    }
    // The merged copy as text, read back from its PDF; the copy is then closed.
    QString mergedText() {
        auto doc = send.lm_GetWordDoc();
        if (!doc) return u"<no document>"_s;
        const QString pdf = dir.filePath(u"out.pdf"_s);
        doc->exportPdf(pdf);
        doc->close(office::Close::Discard);
        return print::testing::pdfText(pdf);
    }
};

TEST_F(WordMergeLoTest, EveryStoryMergedForThreeAddresses) {
    definition(1, u"挨拶"_s, 10);
    result(10, 0, 1, u"T"_s, [&] {
        const QString path = dir.filePath(u"greeting.txt"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toCp932(u"拝啓 ①ｶﾅ"_s));
        return path;
    }());
    const QString doc = letter();
    const QByteArray before = [&] {
        QFile f(doc);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        int address;
        QStringList present, absent;
        bool joined;  // NOTE's paragraph joined the next one
    };
    const Case cases[] = {
        {1,
         {u"HEAD t@example.jp"_s, u"BODY 山田 太郎 {{ZZ}} {{a.b}} ｛｛姓｝｝"_s, u"NOTE memo"_s, u"CELL 山田"_s, u"FRAME 太郎"_s,
          u"END 拝啓 ①ｶﾅ"_s},
         {u"{{姓}}"_s, u"{{名}}"_s},
         false},
        // Every field empty: NOTE's paragraph joins the next one, the table stays a table.
        {2, {u"BODY {{ZZ}}"_s, u"NOTE NEXT"_s, u"CELL"_s, u"FRAME"_s}, {u"{{姓}}"_s, u"{{備考}}"_s}, true},
        {3, {u"HEAD h@example.jp"_s, u"BODY 佐藤 花子"_s, u"CELL 佐藤"_s, u"FRAME 花子"_s}, {u"{{名}}"_s}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        send.lm_merge_word(book, k.address, doc);
        EXPECT_FALSE(send.mergeFailed());
        const QString raw = mergedText();
        const QString text = raw.simplified();
        const QStringList lines = raw.split(u'\n');
        const bool joined =
            std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.simplified() == u"NOTE NEXT"_s; });
        EXPECT_EQ(joined, k.joined) << raw.toStdString();
        for (const QString& s : k.present) EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
        for (const QString& s : k.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
    }
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(WordMergeLoTest, APictureIsEmbeddedAndAMissingDocumentEndsTheMerge) {
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString image = dir.filePath(u"p.png"_s);
    ASSERT_TRUE(picture.save(image));
    definition(2, u"挨拶"_s, 20);
    result(20, 0, 2, u"I"_s, image);
    const QString doc = letter();
    send.lm_merge_word(book, 1, doc);
    ASSERT_FALSE(send.mergeFailed());
    QFile::remove(image);  // embedded, not linked: the PDF still has it
    const QString pdf = dir.filePath(u"pic.pdf"_s);
    send.lm_GetWordDoc()->exportPdf(pdf);
    send.lm_GetWordDoc()->close(office::Close::Discard);
    const QStringList listed = print::testing::runTool(u"pdfimages"_s, {u"-list"_s, pdf}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(listed.size(), 3) << listed.join(u'\n').toStdString();  // two header lines, then the image

    // The merge ends when its document cannot be opened, and the next one after a quit works.
    send.lm_merge_word(book, 1, dir.filePath(u"missing.doc"_s));
    EXPECT_TRUE(send.mergeFailed());
    EXPECT_EQ(messages.texts().size(), 1);
    send.close_word_app();
    send.lm_merge_word(book, 3, doc);
    EXPECT_TRUE(send.mergeFailed());  // the picture is gone now
    EXPECT_TRUE(mergedText().contains(u"BODY 佐藤 花子"_s));
}

}  // namespace
