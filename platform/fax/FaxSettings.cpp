/*
 * Reads and writes the fax line's keys in the per-user settings, keeps the server password in the
 * secret store under one fixed service and key, and builds the fax program the line names.
 * configuredProgram takes a test factory when one is set, else a HylaFAX server when a host is
 * stored, else a fax folder.
 */
#include "platform/fax/FaxSettings.h"

#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/forms/Settings.h"
#include "platform/secrets/SecretStore.h"

#include <QSettings>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fax {
namespace {

const QString kApp = u"Lumaro"_s;
const QString kSection = u"Settings"_s;
// The one fax line's password in the secret store.
const QString kSecretService = u"Lumaro fax line"_s;
const QString kSecretKey = u"HylaFAX"_s;

// Every value read is trimmed, so one of blanks alone reads as empty.
QString setting(const QString& key, const QString& defaultValue = {}) {
    return forms::getSetting(kApp, kSection, key, defaultValue).trimmed();
}

std::function<std::unique_ptr<FaxProgram>()>& factory() {
    static std::function<std::unique_ptr<FaxProgram>()> f;
    return f;
}

}  // namespace

LineSettings storedLine() {
    LineSettings line;
    line.host = setting(u"FaxHost"_s);
    bool ok = false;
    const int port = setting(u"FaxPort"_s, u"4559"_s).toInt(&ok);
    // A port that is not a number or lies outside 1..65535 falls back to 4559, so "70000" gives
    // 4559.
    line.port = ok && port > 0 && port < 65536 ? static_cast<quint16>(port) : 4559;
    line.user = setting(u"FaxUser"_s);
    line.passwordReference = setting(u"FaxPassword"_s);
    line.folder = setting(u"FaxFolder"_s);
    line.waitForResults = setting(u"FaxFolderResults"_s) == u"1"_s;
    const int minutes = setting(u"FaxResultTimeout"_s, u"60"_s).toInt(&ok);
    // Minutes that cannot be parsed or are below 1 become 60, so "0" gives 60.
    line.resultTimeoutMinutes = ok && minutes >= 1 ? minutes : 60;
    return line;
}

bool storeLine(const LineSettings& line, QString* why) {
    QString problem;
    const bool stored = forms::saveSettings(kApp, kSection,
                               {{u"FaxHost"_s, line.host},
                                {u"FaxPort"_s, QString::number(line.port)},
                                {u"FaxUser"_s, line.user},
                                {u"FaxPassword"_s, line.passwordReference},
                                {u"FaxFolder"_s, line.folder},
                                {u"FaxFolderResults"_s, line.waitForResults ? u"1"_s : u"0"_s},
                                {u"FaxResultTimeout"_s, QString::number(std::max(1, line.resultTimeoutMinutes))}},
                               &problem);
    // Names the file QSettings resolves for organisation and application "Lumaro", followed by the
    // problem saveSettings reported.
    if (!stored && why) *why = QSettings(u"Lumaro"_s, kApp).fileName() + u": "_s + problem;
    return stored;
}

// The account database first: USER may be unset (a service) or still name the user before su.
QString loginName() {
    // The effective user ID is looked up, so after su the target account's name is used. An
    // account without a name falls through to USER, and an empty USER gives "lumaro".
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    return user.isEmpty() ? u"lumaro"_s : user;
}

QString storePassword(const QString& password) { return secrets::store(kSecretService, kSecretKey, password); }

QString readPassword(const QString& reference) {
    try {
        return secrets::read(kSecretService, kSecretKey, reference);
    } catch (const secrets::Error& e) {
        // The secret store's message follows the hint. Connection tells the run that nothing more
        // can be sent on this line.
        throw Error(Error::Kind::Connection, u"FAXサーバーのパスワードを読み出せません（FAXの設定で入れ直してください）: "_s +
                                                 QString::fromUtf8(e.what()));
    }
}

void removePassword(const QString& reference) { secrets::remove(kSecretService, kSecretKey, reference); }

std::unique_ptr<FaxProgram> configuredProgram(QString* notSetUp) {
    const QString why =
        u"FAXの送信先が設定されていません。設定メニューの「FAXの設定」で HylaFAXサーバーまたは FAXフォルダーを設定してください"_s;
    std::unique_ptr<FaxProgram> program;
    if (factory()) {
        program = factory()();
    } else if (const LineSettings line = storedLine(); !line.host.isEmpty()) {
        HylaFaxSettings s;
        s.host = line.host;
        s.port = line.port;
        s.user = line.user.isEmpty() ? loginName() : line.user;
        // Read only when the program logs in, so that merely looking at the settings never asks the secret service.
        if (!line.passwordReference.isEmpty()) s.password = [reference = line.passwordReference] { return readPassword(reference); };
        program = std::make_unique<HylaFaxProgram>(s);
    } else if (!line.folder.isEmpty()) {
        FolderFaxSettings s;
        s.folder = line.folder;
        s.waitForResults = line.waitForResults;
        program = std::make_unique<FolderFaxProgram>(s);
    }
    // Written only when no program came, including when a factory returns none.
    if (!program && notSetUp) *notSetUp = why;
    return program;
}

// Builds a program without opening it, so nothing connects and no password is read here.
bool isSetUp() { return configuredProgram(nullptr) != nullptr; }

int resultTimeoutMinutes() { return storedLine().resultTimeoutMinutes; }

void setProgramFactory(std::function<std::unique_ptr<FaxProgram>()> f) { factory() = std::move(f); }

}  // namespace fax
