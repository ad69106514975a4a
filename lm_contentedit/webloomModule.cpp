/*
 * Bridges to the page editor's shared library, which is opened by name on the first call and then
 * kept for the run. Every exported function looks up its symbol by name on each call and calls it,
 * with text converted to a Shift-JIS copy; a missing library or symbol makes the call return 0.
 * Failures of either kind are told to the user by one message box, at most once per run.
 */
#include "lm_contentedit/webloomModule.h"

#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace webloomModule {
namespace {

constexpr const char* kLibrary = "libwebloomlib.so";

using NoText = int (*)();
using WithText = int (*)(const char*);

// Said once a run: the page editor commands then simply do nothing.
void tellOnce(const QString& why) {
    // Shared by both failure kinds, so after the first message a later missing library or function
    // stays silent.
    static bool told = false;
    if (told) return;
    told = true;
    forms::msgBox(nullptr, u"ページエディタを使えません。\n"_s + why, forms::Buttons::Ok, forms::Icon::Exclamation);
}

void* library() {
    static void* handle = nullptr;
    static bool tried = false;
    // The flag is set before dlopen, so a failed load is never retried: every later call gets the
    // same null handle and tells nothing more.
    if (!tried) {
        tried = true;
        handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) tellOnce(QString::fromLocal8Bit(::dlerror()));
    }
    return handle;
}

// A missing function is told unless it is one the windows can do without.
template <typename Fn>
Fn function(const char* name, bool needed = true) {
    void* handle = library();
    if (!handle) return nullptr;
    void* symbol = ::dlsym(handle, name);
    // An optional symbol returns nullptr without any message.
    if (!symbol && needed) tellOnce(QString::fromLatin1(name) + u": "_s + QString::fromLatin1(kLibrary));
    return reinterpret_cast<Fn>(symbol);
}

int call(const char* name, const QString& text) {
    const auto fn = function<WithText>(name);
    // The Shift-JIS temporary lives until the end of this full expression, so its pointer stays
    // valid for the whole call.
    return fn ? fn(text::toCp932(text).constData()) : 0;
}

}  // namespace

int OpenWebloom(const QString& mode) { return call("OpenWebloom", mode); }
int CloseWebloom() {
    const auto fn = function<NoText>("CloseWebloom");
    return fn ? fn() : 0;
}
int OpenWlmFile(const QString& path) { return call("OpenWlmFile", path); }
int SaveWlmFile(const QString& path) { return call("SaveWlmFile", path); }
int OutputHtml(const QString& path) { return call("OutputHtml", path); }
int InsertText(const QString& text) { return call("InsertText", text); }
int InsertObjImage(const QString& text) { return call("InsertObjImage", text); }
int InsertObjMultiMedia(const QString& text) { return call("InsertObjMultiMedia", text); }
int SetCgiAddress(const QString& address) { return call("SetCgiAddress", address); }
quint64 WebloomWindow() {
    // Without it the tool windows stay on top instead.
    const auto fn = function<unsigned long long (*)()>("WebloomWindow", false);
    return fn ? fn() : 0;
}

}  // namespace webloomModule
