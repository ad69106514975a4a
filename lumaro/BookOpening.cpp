#include "lumaro/BookOpening.h"

#include "platform/db/BookGuard.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace bookopening {
namespace {

constexpr int kShowAfterMs = 300;
constexpr int kServeEveryMs = 20;

// Logs already told, as "<path>|<size>": a log set aside again later has another name and is told again.
const QString kToldKey = u"ToldLeftLogs"_s;

QString toldName(const QString& log) { return log + u'|' + QString::number(QFileInfo(log).size()); }

bool toldBefore(const QString& log) {
    return forms::getSettingList(u"Lumaro"_s, u"Settings"_s, kToldKey).contains(toldName(log));
}

void rememberTold(const QString& log) {
    QStringList told = forms::getSettingList(u"Lumaro"_s, u"Settings"_s, kToldKey);
    // Only the logs still beside their books need remembering.
    told.erase(std::remove_if(told.begin(), told.end(),
                              [](const QString& t) { return !QFileInfo::exists(t.section(u'|', 0, -2)); }),
               told.end());
    told << toldName(log);
    forms::saveSetting(u"Lumaro"_s, u"Settings"_s, kToldKey, told.join(u','));
}

}  // namespace

db::LeftLog settleLeftLog(QWidget* parent, const QString& book) {
    if (book.isEmpty()) return {};
    // Without a log beside it there is nothing to check: no thread, nothing more than before.
    const QString real = QFileInfo(book).canonicalFilePath();
    if (real.isEmpty() || !QFileInfo::exists(real + u"-wal"_s)) return db::foldLeftLog(book);
    // The check reads the whole book after a crash: on a thread of its own, the window painted meanwhile.
    std::atomic<bool> done = false;
    db::LeftLog result;
    std::thread check([&] {
        result = db::foldLeftLog(book);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProgressDialog> progress;
    while (!done) {
        // A quick check is waited for; the window is served only once the progress shows.
        if (clock.elapsed() < kShowAfterMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (!progress) {
            // A window not shown yet is no owner: the progress is centred on the screen, and the window is
            // placed only once it is gone.
            progress = std::make_unique<QProgressDialog>(parent && parent->isVisible() ? parent : nullptr);
            progress->setObjectName(u"leftLogProgress"_s);
            progress->setWindowTitle(u"Lumaro"_s);
            progress->setLabelText(u"前回終了しなかったﾃﾞｰﾀﾍﾞｰｽを確認しています…\n"_s + book);
            progress->setCancelButton(nullptr);
            progress->setRange(0, 0);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->show();
        }
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(kServeEveryMs));
    }
    check.join();
    return result;
}

void tellLeftLogs(QWidget* parent, const QString& book, const db::LeftLog& settled) {
    const QString real = QFileInfo(book).canonicalFilePath();
    if (real.isEmpty()) return;
    for (const QString& log : db::setAsideLogs(real)) {
        if (toldBefore(log)) continue;
        forms::msgBox(parent,
                      u"ﾃﾞｰﾀﾍﾞｰｽ'"_s + real +
                          u"'の横に残っていた書き込みの記録(-wal)は、反映するとこのﾃﾞｰﾀﾍﾞｰｽが壊れるため"
                          u"(別のﾃﾞｰﾀﾍﾞｰｽのもの、またはﾃﾞｰﾀﾍﾞｰｽが置き換えられたため)反映せず、次の名前で残しました\n"_s +
                          log +
                          u"\n\nこの記録の元のﾃﾞｰﾀﾍﾞｰｽをこの場所に戻した上で、Lumaroを終了してからこのﾌｧｲﾙの名前を'"_s +
                          QFileInfo(real).fileName() + u"-wal'に戻すと、次に開くときに反映されます"_s,
                      forms::Buttons::Ok, forms::Icon::Exclamation);
        rememberTold(log);
    }
    if (settled.outcome == db::LeftLog::Outcome::Foreign) {
        const QString log = real + u"-wal"_s;
        if (toldBefore(log)) return;
        forms::msgBox(parent,
                      u"ﾃﾞｰﾀﾍﾞｰｽ'"_s + real +
                          u"'の横にある書き込みの記録(-wal)は、このﾃﾞｰﾀﾍﾞｰｽのものではありません。"
                          u"ﾃﾞｰﾀﾍﾞｰｽに書き込めないため取り除けず、表示される内容はこの記録と混ざっています"_s,
                      forms::Buttons::Ok, forms::Icon::Exclamation);
        rememberTold(log);
    }
}

bool claimBook(QWidget* parent, const QString& book) {
    const std::optional<db::BookHolder> holder = db::otherHolder(book);
    if (!holder) return true;
    const QString inUse = db::inUseMessage(book, *holder);
    // A live program of this machine, or a guard that cannot be removed from here (read-only media): told,
    // never offered for removal.
    if (holder->thisMachine || !holder->removableHere) {
        forms::msgBox(parent, inUse, forms::Buttons::Ok, forms::Icon::Exclamation);
        return false;
    }
    // A guard that names nobody (a file or a link put at its name) is asked about as one left by a machine that
    // stopped, without naming one.
    const QString who = holder->known ? u"そのｺﾝﾋﾟｭｰﾀ"_s : u"使用していたｺﾝﾋﾟｭｰﾀ"_s;
    const forms::Answer a = forms::msgBox(
        parent,
        inUse + u"\n\n"_s + who +
            u"が使用中に止まって印だけが残っている場合に限り、印を取り除いて開くことができます。"
            u"使用中のまま開くとﾃﾞｰﾀﾍﾞｰｽが壊れます。取り除いて開きますか？"_s,
        forms::Buttons::YesNoDefaultNo, forms::Icon::Exclamation);
    if (a != forms::Answer::Yes) return false;
    if (!db::breakGuard(book, *holder)) {
        forms::msgBox(parent, u"使用中の印が変わったため取り除きませんでした。もう一度開いてください"_s,
                      forms::Buttons::Ok, forms::Icon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace bookopening
