/*
 * Keeps each mail account's password in the secret store under one fixed service name, keyed by
 * the account number as text. The value written to PSWD is the reference the store returns. copy
 * and Password are built on read and store.
 */
#include "addressbook/AccountSecret.h"

#include "platform/db/Recordset.h"
#include "platform/secrets/SecretStore.h"

using namespace Qt::StringLiterals;

namespace accountsecret {
namespace {

const QString kService = u"Lumaro mail account"_s;

QString keyOf(int account) { return QString::number(account); }

}  // namespace

QString store(int account, const QString& password) { return secrets::store(kService, keyOf(account), password); }

QString read(int account, const QString& pswd) { return secrets::read(kService, keyOf(account), pswd); }

// The source is read first, so if that read throws, nothing is stored for `to`.
QString copy(int from, const QString& pswd, int to) { return store(to, read(from, pswd)); }

void remove(int account, const QString& pswd) { secrets::remove(kService, keyOf(account), pswd); }

// The recordset must stand on an ACCOUNT row. ACCOUNT_NO is read as text and converted, so a text
// that is not a number gives account 0.
QString Password(const db::Recordset& rows) { return read(rows.text(u"ACCOUNT_NO"_s).toInt(), rows.text(u"PSWD"_s)); }

}  // namespace accountsecret
