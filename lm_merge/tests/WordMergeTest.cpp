#include "addressbook/NamedFile.h"
#include "lm_merge/tests/MergeFixture.h"
#include "platform/db/OpenFiles.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace Qt::StringLiterals;

namespace {

using office::testing::FakeDocument;

// The Word merge on the word processor in memory: a document's stories are the body, then a header and a
// text box (parted by form feeds in its file).
class WordMergeTest : public MergeFixture {
protected:
    void TearDown() override {
        send.close_word_app();
        MergeFixture::TearDown();
    }
    QString letter(const QStringList& stories, const QString& name = u"letter.doc"_s) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stories.join(u'\f').toUtf8());
        return path;
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QStringList merged() {
        auto doc = std::dynamic_pointer_cast<FakeDocument>(send.lm_GetWordDoc());
        return doc ? doc->stories() : QStringList{u"<no document>"_s};
    }
    office::testing::FakeOfficeScope office_;
};

TEST_F(WordMergeTest, KeywordsOfEveryStoryAreMergedAndTheFileStaysAsItWas) {
    const QStringList stories{u"{{姓}} {{名}} 様\n{{姓}}様へ {{不明}} {{a.b}} ｛｛姓｝｝ {{備考}}\n敬具"_s,
                              u"ヘッダ {{メール}}"_s, u"枠 {{姓}}"_s};
    const QString path = letter(stories);
    struct Case {
        int address;
        QStringList expected;
    };
    const Case cases[] = {
        {1, {u"山田 太郎 様\n山田様へ {{不明}} {{a.b}} ｛｛姓｝｝ memo\n敬具"_s, u"ヘッダ t@example.jp"_s, u"枠 山田"_s}},
        // Empty values go; the one that ends its paragraph takes the paragraph end along.
        {2, {u"  様\n様へ {{不明}} {{a.b}} ｛｛姓｝｝ 敬具"_s, u"ヘッダ "_s, u"枠 "_s}},
        {3, {u"佐藤 花子 様\n佐藤様へ {{不明}} {{a.b}} ｛｛姓｝｝ a\r\nb\n敬具"_s, u"ヘッダ h@example.jp"_s, u"枠 佐藤"_s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        send.lm_merge_word(book, k.address, path);
        EXPECT_FALSE(send.mergeFailed());
        EXPECT_EQ(merged(), k.expected);
        // Each keyword collected once, in order of first place; the unknown one stays as itself.
        QStringList keys;
        for (const KeywordEntry& e : lm_merge::keywordTable())
            if (!e.Key.isEmpty()) keys << e.Key + u'=' + e.Kind;
        EXPECT_EQ(keys, (QStringList{u"{{姓}}=F"_s, u"{{名}}=F"_s, u"{{不明}}=S"_s, u"{{備考}}=F"_s, u"{{メール}}=F"_s}));
        EXPECT_TRUE(send.lm_GetWordDoc()->isModified());
        send.lm_GetWordDoc()->close(office::Close::Discard);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), stories.join(u'\f'));
    EXPECT_TRUE(office_.provider().app->isVisible());
}

// On the caller's connection the Word merge opens no connection of its own either.
TEST_F(WordMergeTest, OnTheCallersConnectionTheBookIsNotOpenedAgain) {
    const QString path = letter({u"{{姓}} {{名}} 様"_s, u"ヘッダ {{メール}}"_s});
    const int before = db::descriptorsOn(c.dataSource());
    send.lm_merge_word(c, 3, path);
    EXPECT_FALSE(send.mergeFailed());
    EXPECT_EQ(merged(), (QStringList{u"佐藤 花子 様"_s, u"ヘッダ h@example.jp"_s}));
    EXPECT_EQ(db::descriptorsOn(c.dataSource()), before);
}

TEST_F(WordMergeTest, DefinitionResultsOfEveryKind) {
    const QString textFile = file(u"挨拶.txt"_s, text::toCp932(u"拝啓 ①"_s));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString image = dir.filePath(u"p.png"_s);
    ASSERT_TRUE(picture.save(image));
    const QString media = file(u"m.mp4"_s, "mp4");
    definition(1, u"挨拶"_s, 10);
    result(10, 0, 1, u"T"_s, textFile);
    definition(2, u"写真"_s, 20);
    result(20, 0, 2, u"I"_s, image);
    definition(3, u"動画"_s, 30);
    result(30, 0, 3, u"M"_s, media);
    definition(4, u"定型"_s, 40);
    result(40, 0, 4, u"S"_s, u"いつもお世話になります"_s);
    send.lm_merge_word(book, 1, letter({u"{{挨拶}}|{{写真}}|{{動画}}|{{定型}}|{{写真}}"_s}));
    EXPECT_FALSE(send.mergeFailed());
    EXPECT_EQ(merged()[0], u"拝啓 ①|[picture:"_s + image + u"]|[link:"_s + media + u"]|いつもお世話になります|[picture:"_s +
                               image + u']');
}

// A result file gone by merge time leaves no raw keyword in the letter, at any of its places.
TEST_F(WordMergeTest, AResultFileThatIsGoneEmptiesEveryPlaceAndFailsTheMerge) {
    definition(2, u"写真"_s, 20);
    result(20, 0, 2, u"I"_s, dir.filePath(u"gone.png"_s));
    send.lm_merge_word(book, 1, letter({u"A{{写真}}B{{写真}}C"_s}));
    EXPECT_EQ(merged()[0], u"ABC"_s);
    EXPECT_TRUE(send.mergeFailed());
}

TEST_F(WordMergeTest, ADocumentThatCannotBeOpenedEndsTheMergeAndTouchesNoOther) {
    const QString mine = letter({u"{{姓}} 自分の文書"_s}, u"mine.doc"_s);
    send.lm_merge_word(book, 1, mine);
    ASSERT_FALSE(send.mergeFailed());
    send.lm_GetWordDoc()->close(office::Close::Discard);
    const auto users = office_.provider().app->fake(office_.provider().app->open(mine));  // the user's, active
    ASSERT_TRUE(users);
    send.lm_merge_word(book, 1, dir.filePath(u"missing.doc"_s));
    EXPECT_TRUE(send.mergeFailed());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(u"missing.doc"_s));
    EXPECT_EQ(send.lm_GetWordDoc(), nullptr);
    EXPECT_EQ(users->stories()[0], u"{{姓}} 自分の文書"_s);
}

// A document that is no regular file, or beyond what a letter weighs, is refused at once and unread, named with
// why; nothing is copied. documentRefusal tells the same before any merge, and nothing for a good letter. A
// watchdog feeds a FIFO that is waited on, so a regression fails instead of hanging.
TEST_F(WordMergeTest, ADocumentThatIsNoFileOrTooLargeIsRefusedUncopied) {
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kDocumentBytes + 1);
    ASSERT_TRUE(unfit.made());
    const QString notRegular = u"通常のファイルではありません"_s;
    const struct {
        QString path, why;
    } cases[] = {
        {unfit.fifo, notRegular},
        {unfit.linkToFifo, notRegular},
        {u"/dev/null"_s, notRegular},
        {dir.path(), notRegular},
        {unfit.large, u"50,000,000 バイトを超えています"_s},
    };
    const QString copies = forms::programFolder() + u"/work/word"_s;
    const files::testing::FifoWatchdog watchdog({unfit.fifo});
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        EXPECT_EQ(lm_merge::documentRefusal(k.path), k.path + u"\n"_s + k.why);
        messages.clear();
        send.lm_merge_word(book, 1, k.path);
        EXPECT_TRUE(send.mergeFailed());
        EXPECT_EQ(messages.texts(), QStringList{u"文書をコピーできません。\n"_s + k.path + u"\n"_s + k.why});
        EXPECT_EQ(send.lm_GetWordDoc(), nullptr);
        EXPECT_TRUE(QDir(copies).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    EXPECT_FALSE(watchdog.fired()) << "the merge waited on the FIFO";
    EXPECT_EQ(lm_merge::documentRefusal(letter({u"{{姓}}"_s})), QString());
}

// The callers quit the word processor between merges, through the library or around it.
TEST_F(WordMergeTest, MergesAfterTheWordProcessorWasQuitStartAFreshOne) {
    const QString path = letter({u"{{姓}}"_s});
    send.lm_merge_word(book, 1, path);
    send.close_word_app();
    EXPECT_EQ(office_.provider().starts, 1);
    send.lm_merge_word(book, 3, path);
    EXPECT_EQ(merged()[0], u"佐藤"_s);
    EXPECT_EQ(office_.provider().starts, 2);
    send.lm_GetWordApp()->quit(office::Close::Discard);  // as the fax and print runs end
    ReplaceText other;                                   // another object of the library shares its state
    other.lm_merge_word(book, 1, path);
    EXPECT_FALSE(other.mergeFailed());
    EXPECT_EQ(merged()[0], u"山田"_s);
    EXPECT_EQ(office_.provider().starts, 3);
}

TEST_F(WordMergeTest, CloseWordClosesOnlyTheMergedPathUnsaved) {
    const QString a = letter({u"{{姓}}"_s}, u"a.doc"_s);
    const QString b = letter({u"{{名}}"_s}, u"B.doc"_s);
    send.lm_merge_word(book, 1, a);
    auto first = send.lm_GetWordDoc();
    ReplaceText second;
    second.lm_merge_word(book, 1, b);
    auto other = second.lm_GetWordDoc();
    second.lm_CloseWord();
    EXPECT_TRUE(first->isOpen());
    EXPECT_FALSE(other->isOpen());
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{{名}}"));
}

TEST_F(WordMergeTest, CheckWordReplaceLooksAtTheBodyOnly) {
    EXPECT_TRUE(send.CheckWordReplace(book, 1, letter({u"{{姓}}"_s, u"{{ヘッダだけ}}"_s})));
    EXPECT_FALSE(office_.provider().app->isVisible());
    EXPECT_TRUE(send.lm_GetWordDoc()->isOpen());
    EXPECT_FALSE(send.CheckWordReplace(book, 1, letter({u"{{姓}} {{無い}}"_s}, u"b.doc"_s)));
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(WordMergeTest, AnEmptyDocumentLooksUpNothing) {
    send.lm_merge_word(book, 1, letter({QString()}));
    EXPECT_FALSE(send.mergeFailed());
    EXPECT_TRUE(lm_merge::keywordTable().isEmpty());
    EXPECT_EQ(merged(), QStringList{QString()});
}

}  // namespace
