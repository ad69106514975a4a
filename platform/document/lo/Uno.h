#pragma once
// What the Writer and Calc halves of the module share: text and URL conversions, property lists, guarded
// calls on the worker and UNO failures as office::Error.

#include "platform/document/Office.h"
#include "platform/document/lo/UnoWorker.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <atomic>
#include <initializer_list>
#include <memory>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <cppuhelper/implbase1.hxx>

namespace office::lo {

inline rtl::OUString ou(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), static_cast<sal_Int32>(s.size()));
}
inline QString qs(const rtl::OUString& s) { return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength()); }
inline rtl::OUString ascii(const char* s) { return rtl::OUString::createFromAscii(s); }

inline rtl::OUString fileUrl(const QString& file) {
    return ou(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded));
}
inline QString localFile(const rtl::OUString& url) { return QUrl(qs(url)).toLocalFile(); }

inline css::beans::PropertyValue prop(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = ascii(name);
    p.Value = value;
    return p;
}
// The initializer-list constructor of uno::Sequence is LIBO_INTERNAL_ONLY.
inline css::uno::Sequence<css::beans::PropertyValue> props(std::initializer_list<css::beans::PropertyValue> list) {
    css::uno::Sequence<css::beans::PropertyValue> s(static_cast<sal_Int32>(list.size()));
    sal_Int32 i = 0;
    for (const auto& p : list) s.getArray()[i++] = p;
    return s;
}

inline bool supports(const css::uno::Reference<css::uno::XInterface>& object, const char* service) {
    css::uno::Reference<css::lang::XServiceInfo> info(object, css::uno::UNO_QUERY);
    return info.is() && info->supportsService(ascii(service));
}

template <class T>
T get(const css::uno::Reference<css::beans::XPropertySet>& set, const char* name, T fallback = T()) {
    if (!set.is() || !set->getPropertySetInfo()->hasPropertyByName(ascii(name))) return fallback;
    T value = fallback;
    set->getPropertyValue(ascii(name)) >>= value;
    return value;
}

// What every call says once soffice has ended.
inline QString endedMessage() { return QStringLiteral("LibreOffice は終了しています。"); }

// Any UNO failure as office::Error: LibreOffice's own message, or what was being done.
[[noreturn]] inline void rethrow(const css::uno::Exception& e, const QString& doing) {
    const QString message = qs(e.Message).trimmed();
    if (message.isEmpty()) throw Error(Failed, doing + QStringLiteral("に失敗しました (LibreOffice)。"));
    throw Error(Failed, doing + QStringLiteral("に失敗しました: ") + message);
}

// A document or workbook is usable while LibreOffice has not disposed it (`open`) and its application runs.
inline bool usable(const std::weak_ptr<Application>& app, const std::atomic<bool>& open) {
    const auto running = app.lock();
    return open && running && running->isRunning();
}
// Throws what a call on one that went says: Failed once soffice ended, else NoDocument with `closed`.
inline void checkUsable(const std::weak_ptr<Application>& app, const std::atomic<bool>& open, const QString& closed) {
    const auto running = app.lock();
    if (!running || !running->isRunning()) throw Error(Failed, endedMessage());
    if (!open) throw Error(NoDocument, closed);
}

// Runs `task` on the worker once `check` (which throws when soffice or the object went) passes. A UNO failure
// is checked again (soffice or the object may have gone meanwhile), else it is Failed, saying `doing`.
template <class Check, class F>
auto guardedCall(UnoWorker& worker, const Check& check, F& task, const QString& doing) {
    return worker.call([&] {
        check();
        try {
            return task();
        } catch (const css::uno::Exception& e) {
            check();
            rethrow(e, doing);
        }
    });
}

// Marks a document closed when LibreOffice disposes its model (closed by the program or the user).
class DisposeWatch final : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit DisposeWatch(std::shared_ptr<std::atomic<bool>> open) : open_(std::move(open)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { *open_ = false; }

private:
    std::shared_ptr<std::atomic<bool>> open_;
};

}  // namespace office::lo
