/*
 * Checks the send-type dialog Cont_Sel on its own: which book fields it offers for each send mode,
 * when its content and destination frames are enabled, and what it leaves in the shared
 * Cont_Sel::state() after OK or cancel. Each case first makes a book holding only its own fields
 * and resets that state, so the entries depend on the case alone.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/Cont_Sel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using projects::Cont_Sel;

namespace {

class SendTypeTest : public ProjectsTest {
protected:
    // A book with these fields only, made the library's book.
    void useBook(const QStringList& ids) {
        QList<FieldGridRow> fields{testing_books::textField(u"NAME1"_s, u"名前"_s, 50)};
        // The label is the lowercased id plus 欄, so each combo entry shows which id it stands for.
        for (const QString& id : ids) fields << testing_books::textField(id, id.toLower() + u"欄"_s, 100);
        // The file name carries the ids, so each case gets its own book.
        projects::PRJ_DB().AddrConnString = testing_books::makeBook(dir, u"b"_s + ids.join(u'_') + u".lmdb"_s, fields);
        // State is shared by every dialog, so it is cleared along with each new book.
        Cont_Sel::state() = {};
    }
};

TEST_F(SendTypeTest, MailListsTheBooksMailFieldsAndTakesNoContentKind) {
    const struct {
        QStringList fields;
        const char16_t* mode;
        QStringList entries;
        QString chosen;
    } cases[] = {
        {{u"MAIL2"_s}, u"M", {u"mail2欄"_s}, u"MAIL2"_s},
        {{u"MAIL3"_s, u"MAIL1"_s}, u"M", {u"mail1欄"_s, u"mail3欄"_s}, u"MAIL1"_s},
        {{u"FAX1"_s, u"FAX3"_s, u"MAIL1"_s}, u"F", {u"fax1欄"_s, u"fax3欄"_s}, u"FAX1"_s},
    };
    for (const auto& k : cases) {
        useBook(k.fields);
        Cont_Sel d(nullptr);
        d.SetSendMode(QString::fromUtf16(k.mode));
        QStringList entries;
        for (int i = 0; i < d.sendTypeCombo->count(); ++i) entries << d.sendTypeCombo->itemText(i);
        EXPECT_EQ(entries, k.entries);
        EXPECT_EQ(d.sendTypeCombo->currentIndex(), 0);
        // The content kind frame is disabled only for mail.
        EXPECT_EQ(d.contentFrame->isEnabled(), k.mode != std::u16string_view(u"M"));
        d.sendTypeCombo->setCurrentIndex(static_cast<int>(k.entries.size()) - 1);
        d.okButton->click();
        // The chosen id must be the id at the chosen entry's index, e.g. index 1 in the second
        // case is MAIL3.
        const QString last = Cont_Sel::state().AddressTypeIds.at(static_cast<std::size_t>(k.entries.size() - 1));
        EXPECT_EQ(Cont_Sel::state().ChosenAddressType, last);
        // The ids follow the entries' order: MAIL1 is listed before MAIL3, and MAIL1 is left out
        // of the fax list.
        EXPECT_EQ(Cont_Sel::state().AddressTypeIds.at(0), k.chosen);
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(SendTypeTest, NoMailFieldIsReportedAndTheDialogClosesAll) {
    useBook({});
    Cont_Sel d(nullptr);
    d.SetSendMode(u"M"_s);
    EXPECT_EQ(d.sendTypeCombo->count(), 0);
    d.okButton->click();
    EXPECT_EQ(messages.texts(), QStringList{u"送信タイプが選択されていません"_s});
    EXPECT_EQ(Cont_Sel::state().ChosenAddressType, QString());
    // Even with nothing chosen the dialog ends accepted, so the caller has to check for the empty
    // chosen type.
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SendTypeTest, TheContentKindIsTheSelectedOptionThatIsItselfEnabled) {
    useBook({u"MAIL1"_s});
    {
        // Mail disables the frame, not the options: the selected one counts.
        Cont_Sel d(nullptr);
        // Checked before SetSendMode; mail disables the frame, but the option itself stays enabled
        // and still counts.
        d.contentOptions[2]->setChecked(true);
        d.SetSendMode(u"M"_s);
        d.okButton->click();
        EXPECT_EQ(Cont_Sel::state().ChosenContentKind, 2);
    }
    {
        // A selected option that is itself off is passed over: the kind stays.
        Cont_Sel d(nullptr);
        d.contentOptions[1]->setChecked(true);
        d.contentOptions[1]->setEnabled(false);
        d.SetSendMode(u"P"_s);
        EXPECT_FALSE(d.destinationFrame->isEnabled());
        d.okButton->click();
        // The 2 is left over from the first block, because state() is not reset between blocks.
        EXPECT_EQ(Cont_Sel::state().ChosenContentKind, 2);
        EXPECT_EQ(Cont_Sel::state().ChosenAddressType, QString());
        EXPECT_EQ(Cont_Sel::state().SendMode, u"P"_s);
    }
    {
        Cont_Sel d(nullptr);
        d.SetSendMode(u"F"_s);
        d.cancelButton->click();
        EXPECT_EQ(Cont_Sel::state().ChosenAddressType, QString());
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
