#include "addressbook/ProgramFiles.h"

#include "addressbook/DatabasePassword.h"
#include "addressbook/basCommon.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/files/WholeFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace programfiles {
namespace {

const QStringList kWorkFolders{u"work/html"_s, u"worddata"_s, u"htmldata"_s, u"data"_s, u"tmp_file"_s};

// Our own shipped files: statements end with ';' at the end of a line; "--" starts a comment line.
QStringList statementsOf(const QString& resource) {
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing resource " + resource.toStdString());
    QStringList out;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u"--"_s)) continue;
        current += (current.isEmpty() ? QString() : u" "_s) + t;
        if (t.endsWith(u';')) {
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    if (!current.isEmpty()) out << current;
    return out;
}

}  // namespace

QString baseDatabasePath() { return forms::programFolder() + u"/base.mdb"_s; }

void createBaseDatabase(const QString& path) {
    // Built beside the target and moved in whole, so a failure never leaves half a base database.
    const QString building = path + u".new"_s;
    QFile::remove(building);
    try {
        db::catalog::createDatabase(basCommon::MakeConnectString(building));
        db::Connection c(basCommon::MakeConnectString(building));
        db::Transaction t(c);
        for (const QString& sql : statementsOf(u":/base/schema.sql"_s) + statementsOf(u":/base/rows.sql"_s))
            c.execute(sql);
        t.commit();
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // The last connection has closed, so the engine has folded its log into the file.
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        throw db::Error(u"base.mdb を作成できません: "_s + path);
    }
}

QString cardRulePath() { return forms::programFolder() + u"/CardRule.ini"_s; }

namespace {

// Written beside the target and moved in whole once every byte is on disk (a full disk leaves none, to be
// installed at the next start); the user may edit it, so it is theirs to write.
void installCardRules(const QString& path) {
    QFile rules(u":/cardrule/CardRule.ini"_s);
    QString problem;
    if (!rules.open(QIODevice::ReadOnly) || !files::replaceWhole(path, rules.readAll(), files::Replaced::Private, &problem))
        throw std::runtime_error("cannot create " + path.toStdString() + ": " + problem.toStdString());
}

}  // namespace

QString prepare() {
    const QString folder = forms::programFolder();
    for (const QString& sub : kWorkFolders)
        if (!QDir(folder).mkpath(sub)) throw std::runtime_error("cannot create " + QString(folder + u'/' + sub).toStdString());
    const QString base = baseDatabasePath();
    if (!QFileInfo::exists(base)) createBaseDatabase(base);
    const QString cardRules = cardRulePath();
    if (!QFileInfo::exists(cardRules)) installCardRules(cardRules);
    return folder;
}

}  // namespace programfiles
