/*
 * Exercises the account editor dialog opened from the account tree window, checking both what it
 * shows and what it writes to ACCOUNT. Each test opens the tree window with browse(), clicks a row
 * with click(), and registers a handler with then<T>() before the press() or button click that
 * shows that modal dialog. The handler fills or reads the boxes and closes the dialog with OK or
 * Cancel. After the press, assertions on the tree follow, and b.reject() closes the window so
 * browse() returns. The last checks read the rows through the fixture's connection.
 */
#include "lm_accountdlg/tests/WindowFixture.h"
#include "platform/forms/TextLimit.h"

#include "addressbook/AccountSecret.h"
#include "addressbook/basSqlAccount.h"
#include "platform/forms/InputMethod.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/secrets/FileCipher.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Adds helpers that fill the required boxes, walk the Tab chain, read the newest row number,
// decode a stored password, and insert a fully filled account straight through accountstore.
class EditorTest : public WindowTest {
protected:
    // Fills the five boxes a save needs.
    static void fillRequired(AccountAdd& e) {
        e.accountNameEdit->setText(u"メイン"_s);
        e.senderNameEdit->setText(u"山田"_s);
        e.senderAddressEdit->setText(u"yamada@example.jp"_s);
        e.smtpHostEdit->setText(u"smtp.example.jp"_s);
        // "587" is all digits and within the port box's length of 8, so a save passes the port
        // check.
        e.smtpPortEdit->setText(u"587"_s);
    }
    // The next control that Tab reaches.
    static QWidget* nextByTab(QWidget* w) {
        // The do-while always steps at least once, so w itself is skipped; widgets without Tab
        // focus, such as labels and frames, are passed over until one that Tab stops on is
        // reached.
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    }
    // This is the row just inserted, as long as numbers only grow; on an empty table MAX is NULL
    // and toInt() gives 0.
    int newest() { return c.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt(); }
    QString password(int no) {
        db::Recordset rows;
        // A failed open is recorded as a test failure, but Password still runs on the empty
        // recordset.
        EXPECT_TRUE(basSqlAccount::OpenAccount(c, rows, no));
        return accountsecret::Password(rows);
    }
    // A stored account with every box filled, a password and a signature.
    int storedAccount(int parent) {
        // The sixteen fields are set in declaration order. The quote in the signature "sig'line"
        // lets later tests see it dropped when shown ("sigline").
        accountstore::Account a{u"口座"_s,  u"送信者"_s, u"s@example.jp"_s, u"smtp.x"_s, u"25"_s,   u"pop.x"_s,
                                u"110"_s,   u"user"_s,   u"sig'line"_s,    u"会社"_s,   u"部"_s,    u"03"_s,
                                u"04"_s,    u"住所一"_s, u"住所二"_s,      u"090"_s};
        // Passing {true, secret} marks the password as typed, so it is stored encrypted; the store
        // tests show {} keeping the old value and {true, empty} clearing it.
        return accountstore::insertAccount(c, parent, a, {true, u"stored-secret-9"_s});
    }
};

// Opens the add editor from the root (row 0) and checks each box's length limit, input-method
// setting, frame placement, and the Tab order.
TEST_F(EditorTest, BoxesLimitsInputMethodsAndTabOrder) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([](AccountAdd& e) {
            EXPECT_EQ(e.windowTitle(), u"アカウント追加"_s);
            EXPECT_EQ(e.mailFrame->title(), u"メール情報"_s);
            EXPECT_EQ(e.faxFrame->title(), u"FAX情報"_s);
            const struct {
                QLineEdit* box;
                int maxLength;  // 32767: Qt's own, no limit of ours
                int ime;        // 1 open, 0 closed, -1 left as the user had it
                bool inMailFrame;
            } boxes[] = {
                {e.accountNameEdit, 32767, 1, false},  {e.senderNameEdit, 100, 1, false},
                {e.senderAddressEdit, 100, -1, true}, {e.smtpHostEdit, 100, 0, true},
                {e.smtpPortEdit, 8, 0, true},       {e.popHostEdit, 100, 0, true},
                {e.popPortEdit, 8, 0, true},        {e.userIdEdit, 30, 0, true},
                {e.passwordEdit, 30, 0, true},      {e.officeNameEdit, 100, 1, false},
                {e.officeSectionEdit, 100, 1, false}, {e.telNumberEdit, 20, -1, false},
                {e.faxNumberEdit, 20, -1, false},   {e.handyEdit, 32767, -1, false},
                {e.address1Edit, 100, 1, false},    {e.address2Edit, 32767, 1, false},
            };
            // The object name is attached to each failure so the failing box can be told apart in
            // the table.
            for (const auto& k : boxes) {
                const std::string name = k.box->objectName().toStdString();
                EXPECT_EQ(k.box->maxLength(), k.maxLength) << name;
                // A value of -1 expects the box to carry no lumaroImeOpen property at all, rather
                // than a closed setting.
                if (k.ime >= 0) EXPECT_EQ(forms::imeOpen(k.box), k.ime == 1) << name;
                else EXPECT_FALSE(k.box->property("lumaroImeOpen").isValid()) << name;
                // Only the sender address, hosts, ports, user id and password sit inside the mail
                // frame; every other box must lie outside it.
                EXPECT_EQ(e.mailFrame->isAncestorOf(k.box), k.inMailFrame) << name;
            }
            // The name is held to ACCOUNT.NAME counting characters as the table does.
            EXPECT_EQ(forms::lengthLimit(e.accountNameEdit), 100);
            EXPECT_EQ(e.passwordEdit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(e.signatureButton->text(), u"署名作成(&S)"_s);
            EXPECT_TRUE(e.okButton->isDefault());
            // Tab order: the mail frame, the signature button, the fax frame, then OK.
            EXPECT_EQ(nextByTab(e.passwordEdit), e.signatureButton);
            EXPECT_EQ(nextByTab(e.signatureButton), e.officeNameEdit);
            // The Tab step from handyEdit must land on address1Edit, so the fax frame's boxes keep
            // their own order.
            EXPECT_EQ(nextByTab(e.handyEdit), e.address1Edit);
            EXPECT_EQ(nextByTab(e.address2Edit), e.okButton);
            // Cancel closes the editor, then the press() that opened it returns and reject() ends
            // the tree window.
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
}

// The boxes follow their texts in the window's font: a company name shows whole (the window grows with
// it), an empty name box has room for sixteen characters, and a very long text widens a box only so far.
TEST_F(EditorTest, TheBoxesShowTheirTextsWhole) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([](AccountAdd& e) {
            // One full-width character's advance is the unit for every width bound below.
            const QFontMetrics metrics(e.officeNameEdit->font());
            const int full = metrics.horizontalAdvance(u'会');
            // The editor must be shown and events processed before widths mean anything, because
            // layouts only size widgets once they are visible.
            e.show();
            QCoreApplication::processEvents();
            // An empty box still gets at least sixteen full-width characters of room; for example,
            // with full = 14 px it must be 224 px or wider.
            EXPECT_GE(e.officeSectionEdit->width(), 16 * full);  // empty
            const struct {
                QLineEdit* box;
                QString text;
                bool whole;
            } cases[] = {
                {e.officeNameEdit, u"株式会社ルマロシステムズ東京本社営業部"_s, true},
                {e.address1Edit, u"東京都千代田区丸の内一丁目一番一号丸の内ビルディング三十五階"_s, true},
                {e.smtpHostEdit, u"smtp.mail.branch-office.example.co.jp"_s, true},
                {e.address2Edit, QString(u"長"_s).repeated(80), false},
            };
            for (const auto& each : cases) {
                SCOPED_TRACE(each.box->objectName().toStdString());
                each.box->setText(each.text);
                // The frames pass the new width up, a layout request at a time.
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return e.rect().contains(QRect(each.box->mapTo(&e, QPoint()), each.box->size()));
                }, 1000));
                const int needed = metrics.horizontalAdvance(each.text);
                // Whole texts need a content width of at least their own advance. The 80-character
                // case needs 80 full widths, but its box must stay under 41 full widths plus 40
                // px, roughly half.
                if (each.whole)
                    EXPECT_GE(each.box->contentsRect().width(), needed);
                else
                    EXPECT_LT(each.box->width(), 41 * full + 40);
            }
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
}

TEST_F(EditorTest, ThePortBoxesTakeDigitsAndEditingKeys) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            for (QLineEdit* box : {e.smtpPortEdit, e.popPortEdit}) {
                // Messages are counted per box, so the list is cleared at the start of each pass.
                messages.clear();
                box->setFocus();
                // This moves the cursor to the end without selecting, so a typed digit appends
                // instead of replacing the text.
                box->end(false);
                const QString before = box->text();
                QTest::keyClick(box, Qt::Key_A);
                QTest::keyClick(box, Qt::Key_Minus);
                // Each refused key shows the same message once, so A and minus give exactly two.
                EXPECT_EQ(messages.texts(), (QStringList{u"数字を入力してください。"_s, u"数字を入力してください。"_s}));
                EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::Exclamation);
                EXPECT_EQ(box->text(), before);
                QTest::keyClick(box, Qt::Key_5);
                EXPECT_EQ(box->text(), before + u"5"_s);
                QTest::keyClick(box, Qt::Key_Backspace);
                QTest::keyClick(box, Qt::Key_Left);  // types nothing: no message
                EXPECT_EQ(box->text(), before);
                // The count is still the two from above, so Backspace and Left raised nothing.
                EXPECT_EQ(messages.texts().size(), 2);

                // Editing keys and a paste of digits work; a pasted non-digit is refused and changes nothing.
                messages.clear();
                box->setText(u"25"_s);
                QTest::keyClick(box, Qt::Key_Home);
                // Delete at Home removes the first character: "25" becomes "5".
                QTest::keyClick(box, Qt::Key_Delete, Qt::NoModifier);
                EXPECT_EQ(box->text(), u"5"_s);
                // The window system gives Delete and Ctrl+A the control characters they stand for.
                box->setText(u"25"_s);
                QTest::keyClick(box, Qt::Key_Home);
                // The same Delete is sent again, this time carrying the DEL character (0x7f) as
                // its text, which must be treated as an editing key and not a refused character.
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QChar(0x7f), Qt::NoModifier);
                EXPECT_EQ(box->text(), u"5"_s);
                // Ctrl+A carrying control character 0x01 must select all rather than be typed or
                // refused.
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_A, QChar(0x01), Qt::ControlModifier);
                EXPECT_EQ(box->selectedText(), u"5"_s);
                QTest::keyClick(box, Qt::Key_End);
                QTest::keyClick(box, Qt::Key_Backspace);
                // Erasing the last digit leaves the box empty without a message; emptiness is only
                // judged on save.
                EXPECT_EQ(box->text(), QString());
                box->setText(u"110"_s);
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                EXPECT_EQ(box->selectedText(), u"110"_s);
                QGuiApplication::clipboard()->setText(u"587"_s);
                // The pasted digits replace the selection, so "110" becomes "587".
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(box->text(), u"587"_s);
                QTest::keyClick(box, Qt::Key_Left);
                QTest::keyClick(box, Qt::Key_Right);
                EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();

                // A letter, a leading space and full-width digits are each refused on paste, with
                // one message, and the box keeps "587"; only plain ASCII digits pass.
                for (const QString& bad : {u"58a"_s, u" 587"_s, u"５８７"_s}) {
                    messages.clear();
                    QGuiApplication::clipboard()->setText(bad);
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                    EXPECT_EQ(messages.texts(), QStringList{u"数字を入力してください。"_s}) << bad.toStdString();
                    EXPECT_EQ(box->text(), u"587"_s) << bad.toStdString();
                }
            }
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
}

TEST_F(EditorTest, TheFiveFirstBoxesAreRequired) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            for (QLineEdit* box : {e.accountNameEdit, e.senderNameEdit, e.senderAddressEdit, e.smtpHostEdit, e.smtpPortEdit}) {
                // The required boxes are refilled on each pass, so exactly one of them is empty
                // when OK is clicked.
                fillRequired(e);
                box->clear();
                messages.clear();
                e.okButton->click();
                EXPECT_EQ(messages.texts(), QStringList{u"正確な文字を入力してください。"_s}) << box->objectName().toStdString();
                // A refused save leaves the editor open with the message shown.
                EXPECT_TRUE(e.isVisible());
            }
            fillRequired(e);
            e.accountNameEdit->setText(u" "_s);  // blanks count as filled
            e.popPortEdit->clear();              // not required
            messages.clear();
            e.smtpHostEdit->setFocus();
            QTest::keyClick(e.smtpHostEdit, Qt::Key_Return);  // Enter saves through the default button
            EXPECT_TRUE(messages.texts().isEmpty());
        });
        press(b, u"add"_s);
        b.reject();
    });
    // The name is a single blank. Through rows()' "%1<%2:%3 %4", it gives "1<0:A" followed by a
    // space and the blank, hence two spaces. The parent is 0 because the root was clicked.
    EXPECT_EQ(rows(), u"1<0:A  "_s);
}

TEST_F(EditorTest, ANewAccountGoesIntoTheFolderClickedWithItsPasswordKeptApart) {
    const int folder = addRow(0, u"F"_s, u"営業"_s);
    const QString secret = u"typed-pop-secret"_s;
    browse([&](AccountBrowse& b) {
        click(b, folder);
        then<AccountAdd>([&](AccountAdd& e) {
            // A new account starts with ports 25 and 110 and no password placeholder.
            EXPECT_EQ(e.smtpPortEdit->text(), u"25"_s);
            EXPECT_EQ(e.popPortEdit->text(), u"110"_s);
            EXPECT_TRUE(e.passwordEdit->placeholderText().isEmpty());
            fillRequired(e);
            // The apostrophe checks that the name is stored and shown exactly as typed.
            e.accountNameEdit->setText(u"O'Hara"_s);
            e.userIdEdit->setText(u"pop-user"_s);
            QTest::keyClicks(e.passwordEdit, secret);
            e.okButton->click();
        });
        press(b, u"add"_s);
        const int no = newest();
        ASSERT_NE(node(b, no), nullptr);
        // The new node goes under the folder that was clicked, not under the root.
        EXPECT_EQ(tree::TreeView::parentNode(node(b, no)), node(b, folder));
        EXPECT_EQ(tree::TreeView::text(node(b, no)), u"O'Hara"_s);
        EXPECT_EQ(node(b, no)->foreground(0).color(), QColor(0, 80, 0));
        EXPECT_EQ(b.selectedKey, QString::number(folder));  // the selection stays
        EXPECT_EQ(enabled(b), u"11110001"_s);
        b.reject();
    });
    const int no = newest();
    EXPECT_EQ(rows(), u"%1<0:F 営業 %2<%1:A O'Hara"_s.arg(folder).arg(no));
    // The typed "587" from fillRequired overrides the default 25, while POP keeps its default 110.
    EXPECT_EQ(column(no, u"SMTP_PORT"_s), u"587"_s);
    EXPECT_EQ(column(no, u"POP_PORT"_s), u"110"_s);
    // HTML_SIG is written as an empty string on a new account, whereas OFFICE_POSITION stays NULL.
    EXPECT_EQ(column(no, u"HTML_SIG"_s), QString());
    EXPECT_EQ(column(no, u"OFFICE_POSITION"_s), u"<null>"_s);
    // PSWD holds an "lmsec:" marked value instead of the typed text.
    EXPECT_TRUE(column(no, u"PSWD"_s).startsWith(u"lmsec:"_s));
    EXPECT_EQ(password(no), secret);
    // The connection is closed before scanning the files, so the scan covers what was written. The
    // user id is found in plain text there, while the secret appears in neither UTF-8 nor UTF-16.
    c.close();
    EXPECT_FALSE(onDisk(secret));
    EXPECT_TRUE(onDisk(u"pop-user"_s));
}

TEST_F(EditorTest, AnUpdateShowsTheRowButNeverThePassword) {
    const int folder = addRow(0, u"F"_s, u"f"_s);
    const int no = storedAccount(folder);
    const QString pswd = column(no, u"PSWD"_s);
    browse([&](AccountBrowse& b) {
        click(b, no);
        then<AccountAdd>([&](AccountAdd& e) {
            EXPECT_EQ(e.windowTitle(), u"アカウント修正"_s);
            EXPECT_EQ(e.accountNameEdit->text(), u"口座"_s);
            EXPECT_EQ(e.popHostEdit->text(), u"pop.x"_s);
            EXPECT_EQ(e.userIdEdit->text(), u"user"_s);
            EXPECT_EQ(e.handyEdit->text(), u"090"_s);
            EXPECT_EQ(e.address2Edit->text(), u"住所二"_s);
            // An account with a stored password shows an empty box with a row of asterisks as
            // placeholder; the password itself is never put back into the box.
            EXPECT_EQ(e.passwordEdit->text(), QString());
            EXPECT_EQ(e.passwordEdit->placeholderText(), u"********"_s);
            EXPECT_EQ(b.sign().signatureEdit->toPlainText(), u"sigline"_s);  // quotes never shown
            e.accountNameEdit->setText(u"新口座"_s);
            // Clearing the POP host stores an empty string, not NULL.
            e.popHostEdit->clear();
            e.okButton->click();
        });
        press(b, u"update"_s);
        // The renamed node keeps its place under the same folder.
        EXPECT_EQ(tree::TreeView::text(node(b, no)), u"新口座"_s);
        EXPECT_EQ(tree::TreeView::parentNode(node(b, no)), node(b, folder));
        b.reject();
    });
    EXPECT_EQ(column(no, u"NAME"_s), u"新口座"_s);
    EXPECT_EQ(column(no, u"POP_HOST"_s), QString());
    EXPECT_EQ(column(no, u"TEXT_SIG"_s), u"sigline"_s);
    // An update leaves the parent unchanged.
    EXPECT_EQ(column(no, u"P_ACCOUNT_NO"_s), QString::number(folder));
    EXPECT_EQ(column(no, u"PSWD"_s), pswd);  // not typed: kept as it was
    EXPECT_EQ(password(no), u"stored-secret-9"_s);
}

TEST_F(EditorTest, ATypedPasswordReplacesTheStoredOne) {
    const int no = storedAccount(0);
    browse([&](AccountBrowse& b) {
        click(b, no);
        then<AccountAdd>([](AccountAdd& e) {
            QTest::keyClicks(e.passwordEdit, u"replaced-secret"_s);
            e.okButton->click();
        });
        press(b, u"update"_s);
        b.reject();
    });
    EXPECT_EQ(password(no), u"replaced-secret"_s);
    c.close();
    // Neither the new secret nor the one it replaced remains in the database files.
    EXPECT_FALSE(onDisk(u"replaced-secret"_s));
    EXPECT_FALSE(onDisk(u"stored-secret-9"_s));
}

TEST_F(EditorTest, AnEmptyStoredPortOrNameMustBeTypedBeforeSaving) {
    const int no = addRow(0, u"A"_s, u"x"_s);
    // NAME is set to NULL, and SMTP_PORT is never written by addRow. The editor therefore opens
    // with both boxes empty, and an update does not fill in the default 25.
    c.execute(u"UPDATE ACCOUNT SET NAME = NULL, SENDER = 's', MAIL_ADDRESS = 'm@example.jp', SMTP_HOST = 'h' WHERE ACCOUNT_NO = ?"_s, {no});
    browse([&](AccountBrowse& b) {
        click(b, no);
        then<AccountAdd>([&](AccountAdd& e) {
            EXPECT_EQ(e.smtpPortEdit->text(), QString());
            EXPECT_EQ(e.accountNameEdit->text(), QString());
            e.okButton->click();
            e.accountNameEdit->setText(u"n"_s);
            e.okButton->click();
            // Two OK clicks were refused, first with both boxes empty, then with only the port
            // empty. Each gave one required-field message.
            EXPECT_EQ(messages.texts(), (QStringList{u"正確な文字を入力してください。"_s, u"正確な文字を入力してください。"_s}));
            e.smtpPortEdit->setText(u"2525"_s);
            e.okButton->click();
            // Once the port is typed, the save goes through and the editor closes.
            EXPECT_FALSE(e.isVisible());
        });
        press(b, u"update"_s);
        b.reject();
    });
    EXPECT_EQ(column(no, u"SMTP_PORT"_s), u"2525"_s);
}

TEST_F(EditorTest, ACopyGoesIntoTheCopiedAccountsFolderWithItsPassword) {
    const int folder = addRow(0, u"F"_s, u"f"_s);
    const int no = storedAccount(folder);
    browse([&](AccountBrowse& b) {
        click(b, no);
        then<AccountAdd>([](AccountAdd& e) {
            EXPECT_EQ(e.windowTitle(), u"アカウント複写"_s);
            e.accountNameEdit->setText(u"複写口座"_s);
            e.okButton->click();
        });
        press(b, u"copy"_s);
        const int copy = newest();
        // The copy is a new row; the original keeps its number and contents.
        ASSERT_NE(copy, no);
        EXPECT_EQ(tree::TreeView::parentNode(node(b, copy)), node(b, folder));
        b.reject();
    });
    const int copy = newest();
    EXPECT_EQ(column(copy, u"P_ACCOUNT_NO"_s), QString::number(folder));
    // A copy gets a single blank in HTML_SIG, while a new account gets an empty string.
    EXPECT_EQ(column(copy, u"HTML_SIG"_s), u" "_s);
    EXPECT_EQ(column(copy, u"TEXT_SIG"_s), u"sigline"_s);
    EXPECT_EQ(column(copy, u"USERID"_s), u"user"_s);
    EXPECT_EQ(column(no, u"NAME"_s), u"口座"_s);
    // The copy decodes to the original's password, and the original still decodes after the copy.
    EXPECT_EQ(password(copy), u"stored-secret-9"_s);
    EXPECT_EQ(password(no), u"stored-secret-9"_s);
}

TEST_F(EditorTest, TheSignatureKeepsWhatWasTypedWhicheverButtonClosedIt) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            fillRequired(e);
            // This handler is registered before signatureButton is clicked, because that click is
            // what opens the Sign dialog.
            then<Sign>([](Sign& s) {
                EXPECT_EQ(s.windowTitle(), u"署名作成"_s);
                QTest::keyClicks(s.signatureEdit, u"It's me"_s);
                // The quote is dropped as it is typed, so "It's me" becomes "Its me".
                EXPECT_EQ(s.signatureEdit->toPlainText(), u"Its me"_s);
                s.cancelButton->click();
            });
            e.signatureButton->click();
            e.okButton->click();
        });
        press(b, u"add"_s);
        const int first = newest();
        // The signature is saved even though the Sign dialog was closed with Cancel.
        EXPECT_EQ(column(first, u"TEXT_SIG"_s), u"Its me"_s);

        // Cancel writes nothing; the next new account starts empty, with a new signature.
        click(b, first);
        then<AccountAdd>([](AccountAdd& e) {
            e.accountNameEdit->setText(u"changed"_s);
            e.cancelButton->click();
        });
        // The update editor is cancelled, so the renamed text never reaches the row.
        press(b, u"update"_s);
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            EXPECT_EQ(e.accountNameEdit->text(), QString());
            // A fresh add editor starts blank, with the default SMTP port and an empty signature,
            // not the previous account's.
            EXPECT_EQ(e.smtpPortEdit->text(), u"25"_s);
            EXPECT_EQ(b.sign().signatureEdit->toPlainText(), QString());
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
    // Only the first account exists, and its name is unchanged by the cancelled update.
    EXPECT_EQ(rows(), u"1<0:A メイン"_s);
}

// A sender that is not one address, or a login with a line break (pasted), is refused and nothing is saved;
// once put right the account saves.
TEST_F(EditorTest, ASenderListOrALineBreakInTheLoginIsRefused) {
    // The sender message ends with the refused value appended, as the cases below build it.
    const QString badSender = u"送信者アドレスが正しくありません。メールアドレスを一つだけ、name@example.jp の形で入力してください: "_s;
    const QString badLogin = u"ユーザＩＤとパスワードに改行や NUL 文字は使えません。"_s;
    const struct {
        const char* what;
        // A pointer to member lets each case name which box of the editor it fills.
        QLineEdit* AccountAdd::*box;
        QString value;
        QString message;
    } cases[] = {
        {"two senders", &AccountAdd::senderAddressEdit, u"a@b.jp,c@d.jp"_s, badSender + u"a@b.jp,c@d.jp"_s},
        {"sender with a name", &AccountAdd::senderAddressEdit, u"山田 <a@b.jp>"_s, badSender + u"山田 <a@b.jp>"_s},
        {"user CR LF", &AccountAdd::userIdEdit, u"taro\r\nDELE 1"_s, badLogin},
        {"password CR LF", &AccountAdd::passwordEdit, u"pw\r\nDELE 1"_s, badLogin},
        {"password LF", &AccountAdd::passwordEdit, u"pw\nDELE 1"_s, badLogin},
        {"password NUL", &AccountAdd::passwordEdit, u"pw\0x"_s, badLogin},
    };
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            for (const auto& k : cases) {
                // Each case starts from a valid form, with user "taro" and no password, so only
                // the case's own box is wrong.
                fillRequired(e);
                e.userIdEdit->setText(u"taro"_s);
                e.passwordEdit->clear();
                QLineEdit* box = e.*k.box;
                box->clear();
                QGuiApplication::clipboard()->setText(k.value);
                box->paste();
                ASSERT_EQ(box->text(), k.value) << k.what;  // the line edit keeps what was pasted
                messages.clear();
                e.okButton->click();
                EXPECT_EQ(messages.texts(), QStringList{k.message}) << k.what;
                EXPECT_TRUE(e.isVisible()) << k.what;
            }
            fillRequired(e);
            e.passwordEdit->clear();
            QTest::keyClicks(e.passwordEdit, u"pw"_s);
            messages.clear();
            // Nothing has been saved yet, which shows that every refused case wrote no row.
            EXPECT_EQ(rows(), QString());
            e.okButton->click();
            EXPECT_TRUE(messages.texts().isEmpty());
        });
        press(b, u"add"_s);
        b.reject();
    });
    EXPECT_EQ(rows(), u"1<0:A メイン"_s);
    // The table was empty, so the saved account is row 1.
    EXPECT_EQ(column(1, u"MAIL_ADDRESS"_s), u"yamada@example.jp"_s);
    EXPECT_EQ(column(1, u"USERID"_s), u"taro"_s);
    EXPECT_EQ(password(1), u"pw"_s);
}

TEST_F(EditorTest, AFailingSaveIsShownAndTheEditorStaysOpen) {
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            fillRequired(e);
            // Dropping the table makes the save fail inside the open editor.
            c.execute(u"DROP TABLE ACCOUNT"_s);
            e.okButton->click();
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_TRUE(messages.texts().at(0).startsWith(u"異常な状態が発生しました"_s));
            EXPECT_TRUE(e.isVisible());
            // The typed values survive the failure, so the user can retry without retyping.
            EXPECT_EQ(e.accountNameEdit->text(), u"メイン"_s);
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        // The failed add puts no new node into the tree.
        EXPECT_EQ(shape(b), u"0:ｱｶｳﾝﾄ"_s);
        b.reject();
    });
}

// A key file that others can read is not used: the box names it, nothing is stored, the editor stays open.
TEST_F(EditorTest, AKeyFileOthersCanReadIsNamedAndNothingIsSaved) {
    storedAccount(0);  // makes the key file
    const QString key = secrets::filecipher::keyFilePath();
    // Group and others can read the key file, which the save must refuse.
    ASSERT_TRUE(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString before = rows();
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<AccountAdd>([&](AccountAdd& e) {
            fillRequired(e);
            QTest::keyClicks(e.passwordEdit, u"typed-pop-secret"_s);
            e.okButton->click();
            ASSERT_EQ(messages.shown().size(), 1);
            const QString text = messages.texts().at(0);
            EXPECT_TRUE(text.startsWith(u"異常な状態が発生しました"_s));
            // The message names the key file's path so the user can find it.
            EXPECT_TRUE(text.contains(key)) << text.toStdString();
            EXPECT_TRUE(e.isVisible());
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
    // The table is exactly as before the attempt.
    EXPECT_EQ(rows(), before);
}

// Enter where the focus lands on opening each dialog of the account window: OK is the default of each;
// in the signature's text Enter is a line break.
TEST_F(EditorTest, EnterOnOpeningEachDialogPressesNothingButOk) {
    // Results are kept by each dialog's object name, matching the window names in the table below.
    QMap<QString, formstesting::EnterSeen> seen;
    const auto see = [&](QWidget* d) { seen[d->objectName()] = formstesting::enterSeen(d); };
    browse([&](AccountBrowse& b) {
        click(b, 0);
        then<FolderAdd>([&](FolderAdd& d) {
            see(&d);
            d.cancelButton->click();
        });
        press(b, u"addf"_s);
        then<AccountAdd>([&](AccountAdd& e) {
            see(&e);
            then<Sign>([&](Sign& s) {
                see(&s);
                s.cancelButton->click();
            });
            e.signatureButton->click();
            e.cancelButton->click();
        });
        press(b, u"add"_s);
        b.reject();
    });
    const formstesting::EnterRow rows[] = {
        {u"FolderAdd"_s, u"okButton"_s, u"okButton"_s},
        {u"AccountAdd"_s, u"okButton"_s, u"okButton"_s},
        {u"Sign"_s, u"okButton"_s, {}},
    };
    // Each dialog's recorded Enter behaviour is compared with its expected row.
    for (const formstesting::EnterRow& row : rows) formstesting::expectEnter(seen.value(row.window), row);
}

}  // namespace
