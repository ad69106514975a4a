#pragma once

#include "lm_accountdlg/lm_accountdlg_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// The rows of ACCOUNT in base.mdb: account folders ('F') and accounts ('A') in one tree by P_ACCOUNT_NO.
// Every value is bound. The POP password never reaches the table: PSWD holds the secret store's reference.
namespace accountstore {

// A row as the tree shows it.
struct Node {
    int no = 0;
    int parent = 0;
    QString kind;
    QString name;
};

// The texts of an account that the editor shows and saves (Null reads as ""), in the editor's order.
struct Account {
    QString name, sender, mailAddress, smtpHost, smtpPort, popHost, popPort, userId, textSig, officeName,
        officeSection, telNumber, faxNumber, address1, address2, handy;
    bool hasPassword = false;  // a password is stored; it is never read for the editor
};

// What a save does with the password: keeps the stored one (copies it, for a copy) or stores the typed one.
struct Password {
    bool typed = false;
    QString text;
};

// The rows below parent, in ACCOUNT_NO order.
LM_ACCOUNTDLG_EXPORT QList<Node> children(db::Connection& c, int parent);
// The row's kind ('F', 'A', or "" when there is no such row).
LM_ACCOUNTDLG_EXPORT QString kindOf(db::Connection& c, int no);
LM_ACCOUNTDLG_EXPORT std::optional<Account> account(db::Connection& c, int no);

// A new account row under parent (KIND 'A'; HTML_SIG '', or ' ' for a copy) and its password, in one
// transaction; returns its number. A copy without a typed password gets the password of copiedFrom.
LM_ACCOUNTDLG_EXPORT int insertAccount(db::Connection& c, int parent, const Account& a, const Password& p, int copiedFrom = 0);
// Rewrites the account's texts (not its parent, kind or HTML_SIG); the password only when typed.
LM_ACCOUNTDLG_EXPORT void updateAccount(db::Connection& c, int no, const Account& a, const Password& p);

// A folder row (P_ACCOUNT_NO, KIND 'F', NAME); returns its number.
LM_ACCOUNTDLG_EXPORT int insertFolder(db::Connection& c, int parent, const QString& name);
LM_ACCOUNTDLG_EXPORT void rename(db::Connection& c, int no, const QString& name);

// Deletes the row and every row below it, each after its children, in one transaction, and then the
// passwords of the accounts among them.
LM_ACCOUNTDLG_EXPORT void deleteTree(db::Connection& c, int no);

}  // namespace accountstore
