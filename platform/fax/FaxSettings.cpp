#include "platform/fax/FaxSettings.h"

#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/forms/Settings.h"

using namespace Qt::StringLiterals;

namespace fax {
namespace {

const QString kApp = u"Lumaro"_s;
const QString kSection = u"Settings"_s;

QString setting(const QString& key, const QString& defaultValue = {}) {
    return forms::getSetting(kApp, kSection, key, defaultValue).trimmed();
}

std::function<std::unique_ptr<FaxProgram>()>& factory() {
    static std::function<std::unique_ptr<FaxProgram>()> f;
    return f;
}

QString loginName() {
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    return user.isEmpty() ? u"lumaro"_s : user;
}

}  // namespace

std::unique_ptr<FaxProgram> configuredProgram(QString* notSetUp) {
    const QString why =
        u"FAXの送信先が設定されていません。設定ファイル（~/.config/Lumaro/Lumaro.conf）の [Settings] に "
        u"HylaFAXサーバーを FaxHost（FaxPort、FaxUser）で、または FAXフォルダーを FaxFolder で指定してください"_s;
    std::unique_ptr<FaxProgram> program;
    if (factory()) {
        program = factory()();
    } else if (const QString host = setting(u"FaxHost"_s); !host.isEmpty()) {
        HylaFaxSettings s;
        s.host = host;
        bool ok = false;
        const int port = setting(u"FaxPort"_s, u"4559"_s).toInt(&ok);
        s.port = ok && port > 0 && port < 65536 ? static_cast<quint16>(port) : 4559;
        s.user = setting(u"FaxUser"_s);
        if (s.user.isEmpty()) s.user = loginName();
        program = std::make_unique<HylaFaxProgram>(s);
    } else if (const QString folder = setting(u"FaxFolder"_s); !folder.isEmpty()) {
        FolderFaxSettings s;
        s.folder = folder;
        s.waitForResults = setting(u"FaxFolderResults"_s) == u"1"_s;
        program = std::make_unique<FolderFaxProgram>(s);
    }
    if (!program && notSetUp) *notSetUp = why;
    return program;
}

int resultTimeoutMinutes() {
    bool ok = false;
    const int minutes = setting(u"FaxResultTimeout"_s, u"60"_s).toInt(&ok);
    return ok && minutes >= 1 ? minutes : 60;
}

void setProgramFactory(std::function<std::unique_ptr<FaxProgram>()> f) { factory() = std::move(f); }

}  // namespace fax
