// office::Provider over LibreOffice Writer through the C++ UNO API: one soffice per process (Soffice.h),
// every UNO call on one worker thread (UnoWorker.h). See platform/document/README.md.
#include "platform/document/Office.h"
#include "platform/document/lo/Calc.h"
#include "platform/document/lo/Soffice.h"
#include "platform/document/lo/Uno.h"
#include "platform/document/lo/UnoWorker.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XReplaceDescriptor.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

using namespace Qt::StringLiterals;
using namespace com::sun::star;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace office::lo {
namespace {

// launch polls for the socket in 50 ms steps and counts only those sleeps, so this allows 400
// rounds before it gives up. The error message thrown at the limit also names 20 seconds, so the
// two must change together.
constexpr int kStartLimitMs = 20000;
// end() waits this long for soffice to exit before it kills it. shutdown gives endQuietly this
// plus 2000 ms, so that wait can run its full course before the caller stops waiting.
constexpr int kExitLimitMs = 10000;

// The UNO runtime of this process (types from LibreOffice's registries); made once, kept for good.
Reference<uno::XComponentContext> localContext() {
    // A heap pointer that is never deleted, so no destructor releases the context at program exit.
    // Because function statics are initialised once even across threads, the bootstrap below runs
    // exactly once.
    static Reference<uno::XComponentContext>* context = [] {
        // URE_BOOTSTRAP has to be set before defaultBootstrap_InitialComponentContext reads it.
        // The path joins adjacent string literals with the LUMARO_LO_PROGRAM macro to reach the
        // fundamentalrc file.
        rtl::Bootstrap::set(ascii("URE_BOOTSTRAP"), ascii("vnd.sun.star.pathname:" LUMARO_LO_PROGRAM "/fundamentalrc"));
        return new Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

// Where the text of a found place lives, with the cursor over it.
struct Place {
    Reference<text::XText> text;
    Reference<text::XTextCursor> cursor;  // selects the found text; its end is the point
};

// The cursor is made from the range's own text, so it works inside table cells, headers and
// frames. It starts at the range's start and is expanded to its end, so it covers exactly the
// found text. Callers then overwrite it, insert content over it, or widen it by one character to
// take the paragraph end too.
Place placeOf(const Reference<text::XTextRange>& range) {
    Place p;
    p.text = range->getText();
    p.cursor = p.text->createTextCursorByRange(range->getStart());
    p.cursor->gotoRange(range->getEnd(), true);
    return p;
}

// Each destination becomes "name" or "name/instance". This is the exact form setActivePrinter
// compares a requested printer against.
QStringList cupsPrinters() {
    QStringList names;
    cups_dest_t* dests = nullptr;
    // cupsGetDests2 hands back an array that is owned here and must go back through cupsFreeDests
    // with the same count, even when the count is zero.
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance != nullptr) name += u'/' + QString::fromUtf8(dests[i].instance);
        names << name;
    }
    cupsFreeDests(count, dests);
    return names;
}

// cupsGetDest with a null name picks the default destination from the list. With no default, the
// result is an empty string, which makes printOut refuse to print.
QString cupsDefaultPrinter() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, count, dests);
    const QString name = dest != nullptr ? QString::fromUtf8(dest->name) : QString();
    cupsFreeDests(count, dests);
    return name;
}

// LibreOffice's name of a text encoding, for the "Text (encoded)" filter.
QString filterEncoding(const QString& encoding) {
    // Trimmed and lower-cased only for the comparisons. An empty encoding falls to MS_932 as well.
    // The fall-through case works on the untrimmed input, upper-cased with hyphens turned into
    // underscores: "iso-8859-1" becomes "ISO_8859_1", and "utf-8" is caught earlier and becomes
    // "UTF8".
    const QString e = encoding.trimmed().toLower();
    if (e.isEmpty() || e == u"windows-31j"_s || e == u"shift_jis"_s || e == u"shift-jis"_s || e == u"sjis"_s ||
        e == u"cp932"_s || e == u"ms932"_s || e == u"ms_932"_s)
        return u"MS_932"_s;  // "SJIS" would give mojibake for the Windows characters
    if (e == u"utf-8"_s || e == u"utf8"_s) return u"UTF8"_s;
    if (e == u"euc-jp"_s) return u"EUC_JP"_s;
    if (e == u"iso-2022-jp"_s) return u"ISO_2022_JP"_s;
    return encoding.toUpper().replace(u'-', u'_');
}

// Declared ahead because LoDocument keeps a weak pointer to its application before that class is
// defined.
class LoApplication;

// What a document holds of LibreOffice; touched only on the worker.
struct DocState {
    // Kept in a shared_ptr so the LoDocument destructor can move the last reference into a task
    // posted to the worker.
    Reference<frame::XModel> model;
};

// Every public operation goes through guarded, so the UNO work runs on the worker after check()
// confirms the document and its application are still usable. The path and name are cached under
// nameMutex_, so they can be read on any thread.
class LoDocument final : public Document {
public:
    LoDocument(std::shared_ptr<UnoWorker> worker, std::weak_ptr<LoApplication> app, Reference<frame::XModel> model);
    ~LoDocument() override;

    QString path() const override;
    QString name() const override;
    bool isOpen() const override;
    bool isModified() const override;
    void typeText(const QString& text) override;
    QStringList texts(Stories stories) const override;
    int replaceAll(const Find& find, const QString& replacement) override;
    int removeJoiningParagraph(const Find& find) override;
    int replaceWithTextFile(const Find& find, const QString& file, const QString& encoding) override;
    int replaceWithPicture(const Find& find, const QString& file) override;
    int replaceWithFileLink(const Find& find, const QString& file) override;
    void save() override;
    void saveAs(const QString& file) override;
    void exportPdf(const QString& file) override;
    void printOut(const QString& title) override;
    void close(Close how) override;

    // On the worker.
    const Reference<frame::XModel>& model() const { return state_->model; }
    // Reads the flag that the constructor hands to the document's dispose listener. sync, track,
    // quit and the window code skip any document whose flag is false.
    bool openFlag() const { return *open_; }
    void refreshName() const;
    void storeQuietly();

private:
    template <class F>
    auto guarded(F task) const;
    void check() const;
    Reference<util::XSearchDescriptor> descriptor(const Find& find) const;
    // Every place `find` matches in the stories LibreOffice's search reaches (body with tables, headers and
    // footers, text frames), last first.
    std::vector<Reference<text::XTextRange>> findAll(const Find& find) const;
    // The texts of drawing shapes with text of their own (not text boxes, whose text is a frame's).
    std::vector<Reference<text::XText>> shapeTexts() const;
    int replaceInShapes(const Find& find, const QString& replacement, bool joinParagraph) const;
    bool joinsPlainParagraph(const Place& place) const;

    std::shared_ptr<UnoWorker> worker_;
    std::weak_ptr<LoApplication> app_;
    std::shared_ptr<DocState> state_;
    // Shared rather than a plain member, so the listener registered in the constructor holds the
    // flag independently of this object's lifetime. It starts true because the model is open when
    // it is wrapped.
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
    // Guards path_ and name_. refreshName writes them on the worker while path() and name() read
    // them on the caller's thread. They are mutable because refreshName is const.
    mutable std::mutex nameMutex_;
    mutable QString path_;
    mutable QString name_;
};

// Must be owned by a shared_ptr, as start() does with make_shared, because track and addWorkbook
// hand out weak_from_this() to documents and workbooks.
class LoApplication final : public Application, public std::enable_shared_from_this<LoApplication> {
public:
    explicit LoApplication(std::shared_ptr<UnoWorker> worker) : worker_(std::move(worker)) {}

    bool isRunning() const override;
    bool isVisible() const override { return visible_; }
    void setVisible(bool visible) override;
    std::vector<std::shared_ptr<Document>> documents() override;
    std::shared_ptr<Document> open(const QString& file) override;
    std::shared_ptr<Document> add() override;
    std::shared_ptr<Document> activeDocument() override;
    std::shared_ptr<Workbook> addWorkbook() override;
    void setActivePrinter(const QString& printer) override;
    QString activePrinter() const override;
    void quit(Close how) override;

    // On the worker.
    void launch();
    // Drops every UNO reference, ends soffice (killing it when asked or when it does not end) and removes
    // its files.
    void end(bool kill);
    // Ends soffice without questions: changes dropped, terminate(), killed when it does not end.
    void endQuietly();
    // From any thread: kills soffice's process group (a call stuck on the worker then fails).
    void killNow();
    // Written once by launch on the worker and read by the other worker-side methods. Headless
    // means no window is ever shown or placed, and LibreOffice cannot ask the user anything.
    bool headless() const { return headless_; }
    QString printerForPrint() const;
    // The private folder of this soffice (0700, removed with it, and by the next start when it was killed).
    QString privateFolder() const {
        std::lock_guard locked(processMutex_);
        return process_ ? process_->folder() : QString();
    }
    // The remote component context reached over the bridge. Documents use it to create the graphic
    // provider and the dispatch helper inside soffice.
    Reference<uno::XComponentContext> context() const { return context_; }
    // Where the documents' windows stand while they show (Provider::setWindowArea).
    void setWindowArea(const QRect& area);

    template <class F>
    auto guarded(F task);
    void check() const;

private:
    std::shared_ptr<LoDocument> track(const Reference<frame::XModel>& model);
    std::shared_ptr<LoDocument> load(const OUString& url);
    void sync();
    // On the worker: a shown document's window onto the area.
    void place(const Reference<frame::XModel>& model) const;

    std::shared_ptr<UnoWorker> worker_;
    // process_ is read by isRunning, privateFolder and killNow from threads other than the worker,
    // including while the worker is blocked in a UNO call.
    mutable std::mutex processMutex_;
    std::unique_ptr<Soffice> process_;
    // Atomic because isVisible reads it on the caller's thread, while setVisible writes it on the
    // worker.
    std::atomic<bool> visible_ = false;
    bool headless_ = true;
    Reference<uno::XComponentContext> context_;
    Reference<frame::XDesktop2> desktop_;
    // Touched only on the worker. It holds the Writer documents tracked so far; closed ones stay
    // until the next sync prunes them by their open flag.
    std::vector<std::shared_ptr<LoDocument>> docs_;
    // Weak, so remembering the active document never keeps a closed wrapper alive. activeDocument
    // checks both that it still exists and that its flag is open.
    std::weak_ptr<LoDocument> active_;
    // The chosen printer is set and read on callers' threads, not on the worker, so it has its own
    // lock.
    mutable std::mutex printerMutex_;
    QString printer_;
    QRect area_;  // on the worker
};

// ---- LoApplication ----

bool LoApplication::isRunning() const {
    // Both conditions are needed: there is no process before the first launch or after a failed
    // one, and a process can die by itself, for example when the user quits LibreOffice.
    std::lock_guard locked(processMutex_);
    return process_ && process_->alive();
}

void LoApplication::check() const {
    if (!isRunning()) throw Error(Failed, endedMessage());
}

template <class F>
auto LoApplication::guarded(F task) {
    // Every application method that touches UNO goes through here. The task runs on the worker
    // behind the running check, with a label used for its errors.
    return guardedCall(*worker_, [this] { check(); }, task, u"LibreOffice の操作"_s);
}

void LoApplication::launch() {
    {
        // Assigned under the lock because other threads read process_. Only the pointer swap is
        // guarded; the launch below runs outside the lock.
        std::lock_guard locked(processMutex_);
        process_ = std::make_unique<Soffice>();
    }
    process_->launch();  // throws NotInstalled
    headless_ = process_->headless();
    try {
        // The resolver lives in this process's own UNO runtime. Resolving the connect URL yields
        // the remote context inside soffice.
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(localContext());
        const OUString url = ou(process_->connectUrl());
        int restarts = 0;
        for (int waited = 0;; waited += 50) {
            // soffice may exit and ask to be started again. Up to three respawns are allowed,
            // since restarts++ < 3 holds for 0, 1 and 2. A fourth exit falls through to the throw
            // below.
            if (!isRunning() && process_->wantsRestart() && restarts++ < 3) {
                std::lock_guard locked(processMutex_);
                process_->spawn();
            }
            if (!isRunning())
                throw Error(NotInstalled, u"LibreOffice が起動しませんでした（"_s + process_->exitDescription() + u"）。"_s);
            if (waited >= kStartLimitMs)
                throw Error(NotInstalled, u"LibreOffice が 20 秒以内に起動しませんでした。"_s);
            // The socket file can exist before soffice accepts on it. NoConnectException then only
            // means "not yet", and the loop sleeps and tries again.
            if (QFileInfo::exists(process_->socketPath())) {
                process_->checkSocket();  // never talk to a pipe others could reach or put there
                try {
                    context_.set(resolver->resolve(url), UNO_QUERY_THROW);
                    break;
                } catch (const connection::NoConnectException&) {
                }
            }
            QThread::msleep(50);
        }
        // Created over the remote context, so every desktop call goes to soffice.
        desktop_ = frame::Desktop::create(context_);
    } catch (const Error&) {
        // A failed start must not leave soffice running or its files behind. end(true) drops
        // whatever was connected, kills the process and removes its files before the error goes
        // on.
        end(true);
        throw;
    } catch (const uno::Exception& e) {
        end(true);
        throw Error(NotInstalled, u"LibreOffice に接続できません: "_s + qs(e.Message));
    }
}

// References are dropped before the process ends, so no UNO proxy outlives the bridge. The lock is
// taken only afterwards, for the process part. This runs safely with no process at all, where it
// just clears.
void LoApplication::end(bool kill) {
    docs_.clear();
    active_.reset();
    desktop_.clear();
    context_.clear();
    std::lock_guard locked(processMutex_);
    if (!process_) return;
    // With kill false, soffice gets up to kExitLimitMs to exit on its own. When it is still alive
    // then, or when kill is true, it is killed at once.
    if (kill || !process_->waitForExit(kExitLimitMs)) process_->kill();
    process_->removeFiles();
}

// Takes only processMutex_ and never the worker, so it still works while the worker is stuck
// waiting on soffice.
void LoApplication::killNow() {
    std::lock_guard locked(processMutex_);
    if (process_) process_->kill();
}

// Marking each open tracked document unmodified keeps terminate() from asking about them.
// terminate() returns false when something refuses to end. In that case end(true) kills soffice
// instead of waiting for it.
void LoApplication::endQuietly() {
    bool ended = false;
    if (isRunning() && desktop_.is()) {
        try {
            for (const auto& doc : docs_)
                if (doc->openFlag()) {
                    Reference<util::XModifiable> modifiable(doc->model(), UNO_QUERY);
                    if (modifiable.is()) modifiable->setModified(false);
                }
            ended = desktop_->terminate();
        } catch (const uno::Exception&) {
            ended = true;  // the bridge went with soffice
        }
    }
    end(!ended);
}

void LoApplication::setVisible(bool visible) {
    worker_->call([&] {
        // Stored even when headless or not running, because load reads visible_ to decide whether
        // a new document opens hidden.
        visible_ = visible;
        if (!isRunning() || headless_) return;
        try {
            for (const auto& doc : docs_) {
                if (!doc->openFlag()) continue;
                Reference<frame::XController> controller = doc->model()->getCurrentController();
                if (!controller.is()) continue;
                Reference<awt::XWindow> window = controller->getFrame()->getContainerWindow();
                if (!window.is()) continue;
                // Placed before it maps (no jump) and again after, where the window manager placed it anew.
                if (visible) place(doc->model());
                window->setVisible(visible);
                if (visible) place(doc->model());
            }
        } catch (const uno::Exception& e) {
            rethrow(e, u"文書の表示"_s);
        }
    });
}

void LoApplication::setWindowArea(const QRect& area) {
    worker_->call([&] {
        // Stored before the early return, so a window shown later through setVisible or load is
        // placed on the newest area.
        area_ = area;
        if (!isRunning() || headless_ || !visible_) return;
        try {
            for (const auto& doc : docs_)
                if (doc->openFlag()) place(doc->model());
        } catch (const uno::Exception&) {
            // A window that cannot be moved stays where it is.
        }
    });
}

// LibreOffice opens a new window maximised where its profile has no size for it, over everything.
void LoApplication::place(const Reference<frame::XModel>& model) const {
    // An unset QRect is empty, so nothing is placed until setWindowArea gives a real area. A
    // maximised window is first un-maximised, then given the area's position and size in one call.
    if (area_.isEmpty() || headless_) return;
    Reference<frame::XController> controller = model->getCurrentController();
    if (!controller.is() || !controller->getFrame().is()) return;
    Reference<awt::XWindow> window = controller->getFrame()->getContainerWindow();
    if (!window.is()) return;
    Reference<awt::XTopWindow2> top(window, UNO_QUERY);
    if (top.is() && top->getIsMaximized()) top->setIsMaximized(false);
    window->setPosSize(area_.x(), area_.y(), area_.width(), area_.height(), awt::PosSize::POSSIZE);
}

// Two Reference values compare by interface identity, so a model that is already tracked and still
// open returns its existing wrapper. Without this, each sync would create duplicate documents.
std::shared_ptr<LoDocument> LoApplication::track(const Reference<frame::XModel>& model) {
    for (const auto& doc : docs_)
        if (doc->openFlag() && doc->model() == model) return doc;
    auto doc = std::make_shared<LoDocument>(worker_, weak_from_this(), model);
    docs_.push_back(doc);
    return doc;
}

// Adds the text documents the user opened in LibreOffice itself; forgets closed ones.
void LoApplication::sync() {
    // Closed entries are pruned first, so a disposed model can never be matched again. The
    // enumeration then covers all desktop components; only Writer text documents are tracked, so
    // Calc workbooks never enter docs_.
    std::erase_if(docs_, [](const auto& doc) { return !doc->openFlag(); });
    Reference<container::XEnumeration> all = desktop_->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
        Reference<frame::XModel> model(all->nextElement(), UNO_QUERY);
        if (model.is() && supports(model, "com.sun.star.text.TextDocument")) track(model);
    }
}

std::vector<std::shared_ptr<Document>> LoApplication::documents() {
    // Documents are returned as base pointers in tracking order, after sync has added the ones the
    // user opened in LibreOffice.
    return guarded([&] {
        sync();
        return std::vector<std::shared_ptr<Document>>(docs_.begin(), docs_.end());
    });
}

std::shared_ptr<LoDocument> LoApplication::load(const OUString& url) {
    Reference<frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
    // A document opens hidden unless the application is visible and has a display. Macros are
    // never run and links are not updated while loading.
    const bool hidden = !visible_ || headless_;
    Reference<lang::XComponent> component = loader->loadComponentFromURL(
        url, ascii("_blank"), 0,
        props({prop("Hidden", Any(hidden)), prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE)),
               prop("UpdateDocMode", Any(document::UpdateDocMode::NO_UPDATE))}));
    Reference<frame::XModel> model(component, UNO_QUERY);
    // With no interaction handler, a failed load gives back no model. When the local file has a
    // lock file beside it, the message names that lock file as the likely reason.
    if (!model.is()) {
        QString why = u"LibreOffice が文書を開けませんでした: "_s + localFile(url);
        // Without anyone to ask, LibreOffice refuses a file whose lock file says this user has it open elsewhere.
        if (const QString lock = lockFileOf(localFile(url)); !localFile(url).isEmpty() && QFileInfo::exists(lock))
            why += u"\n（ロックファイル "_s + lock +
                   u" があります。ほかの LibreOffice でこの文書を開いていなければ、このファイルを削除してください。）"_s;
        throw Error(Failed, why);
    }
    // A file of another kind, such as a spreadsheet, is closed at once and never tracked, so it is
    // not left open unseen in soffice.
    if (!supports(model, "com.sun.star.text.TextDocument")) {
        Reference<util::XCloseable> closeable(model, UNO_QUERY);
        if (closeable.is()) closeable->close(true);
        throw Error(Failed, localFile(url) + u" は文書（Writer）ではありません。"_s);
    }
    auto doc = track(model);
    // Loading makes the document active and, when it is shown, moves its window onto the area.
    active_ = doc;
    if (!hidden) place(model);
    return doc;
}

// The file check runs on the caller's thread before any worker time is spent.
std::shared_ptr<Document> LoApplication::open(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile()) throw Error(Failed, u"ファイルが見つかりません: "_s + file);
    const OUString url = fileUrl(file);
    return guarded([&]() -> std::shared_ptr<Document> {
        // Never asked about (no interaction handler): a lock a killed Lumaro left would only make the load fail.
        removeStaleLock(file);
        sync();
        // Paths are compared in canonical form, so "./a.doc" and an absolute path or symlink to
        // the same file find the already-open document instead of loading it a second time.
        const QString wanted = info.canonicalFilePath();
        for (const auto& doc : docs_) {
            // Untitled documents have no URL and map to an empty local path, so the emptiness
            // check below skips them.
            const QString open = localFile(doc->model()->getURL());
            if (!open.isEmpty() && QFileInfo(open).canonicalFilePath() == wanted) {
                active_ = doc;
                return doc;
            }
        }
        return load(url);
    });
}

std::shared_ptr<Document> LoApplication::add() {
    // The factory URL creates a new, empty, untitled Writer document through the same load path.
    return guarded([&]() -> std::shared_ptr<Document> { return load(ascii("private:factory/swriter")); });
}

// Workbooks are hidden Calc documents, never in docs_: quitting (even Save) stores nothing of them, and ending
// LibreOffice closes them without a question, shown or not.
std::shared_ptr<Workbook> LoApplication::addWorkbook() {
    return guarded([&]() -> std::shared_ptr<Workbook> { return LoWorkbook::create(worker_, weak_from_this(), desktop_); });
}

std::shared_ptr<Document> LoApplication::activeDocument() {
    // The choice goes in order. When windows show, it is LibreOffice's current component if that
    // is a Writer document. Otherwise it is the last active document if still open, then the most
    // recently tracked one. With none, NoDocument is thrown.
    return guarded([&]() -> std::shared_ptr<Document> {
        sync();
        if (visible_ && !headless_) {
            Reference<frame::XModel> current(desktop_->getCurrentComponent(), UNO_QUERY);
            if (current.is() && supports(current, "com.sun.star.text.TextDocument")) {
                auto doc = track(current);
                active_ = doc;
                return doc;
            }
        }
        if (auto doc = active_.lock(); doc && doc->openFlag()) return doc;
        if (!docs_.empty()) return docs_.back();
        throw Error(NoDocument, u"開いている文書がありません。"_s);
    });
}

void LoApplication::setActivePrinter(const QString& printer) {
    // Runs on the caller's thread, not the worker; the worker is only needed for the running
    // check.
    check();
    if (printer.trimmed().isEmpty()) throw Error(Failed, u"プリンター名が空です。"_s);
    // LibreOffice prints a name it does not know on the default printer, without a word.
    if (!cupsPrinters().contains(printer)) throw Error(Failed, u"プリンター「"_s + printer + u"」はありません。"_s);
    std::lock_guard locked(printerMutex_);
    printer_ = printer;
}

QString LoApplication::activePrinter() const {
    std::lock_guard locked(printerMutex_);
    return printer_;
}

QString LoApplication::printerForPrint() const {
    const QString set = activePrinter();
    // An empty choice falls back to the CUPS default, which itself may be empty when no default
    // exists.
    return set.isEmpty() ? cupsDefaultPrinter() : set;
}

void LoApplication::quit(Close how) {
    const bool ended = guarded([&] {
        // LibreOffice asks in terminate() only when asking was requested and there is a display.
        // In every other case, a modified document is either stored or marked unmodified first.
        // Storing an untitled document throws, which ends quit before terminate().
        const bool ask = how == Close::AskUser && !headless_;
        for (const auto& doc : docs_) {
            if (!doc->openFlag()) continue;
            Reference<util::XModifiable> modifiable(doc->model(), UNO_QUERY);
            if (!modifiable.is() || !modifiable->isModified()) continue;
            if (how == Close::Save) doc->storeQuietly();
            else if (!ask) modifiable->setModified(false);  // nobody can be asked: changes are dropped
        }
        // Starts true, so a bridge that drops during terminate() counts as soffice having ended.
        bool terminated = true;
        try {
            terminated = desktop_->terminate();
        } catch (const lang::DisposedException&) {
        } catch (const uno::RuntimeException&) {
            // the bridge went away with soffice: it ended
        }
        if (!terminated && ask) return false;  // the user kept LibreOffice
        // Having terminated, soffice gets kExitLimitMs to exit. When terminate() refused and
        // nobody was asked, the process is killed.
        end(!terminated);
        return true;
    });
    (void)ended;
}

// ---- LoDocument ----

LoDocument::LoDocument(std::shared_ptr<UnoWorker> worker, std::weak_ptr<LoApplication> app,
                       Reference<frame::XModel> model)
    : worker_(std::move(worker)), app_(std::move(app)), state_(std::make_shared<DocState>()) {
    // The model is stored before the listener is added. The listener receives the shared open
    // flag, not this object. The constructor runs on the worker through track, so reading the name
    // here is a worker call.
    state_->model = std::move(model);
    Reference<lang::XComponent> component(state_->model, UNO_QUERY);
    if (component.is()) component->addEventListener(new DisposeWatch(open_));
    refreshName();
}

LoDocument::~LoDocument() {
    // Its UNO references go on the worker, like every UNO call.
    worker_->post([state = std::move(state_)]() mutable { state.reset(); });
}

// An untitled document takes its window title, with a fixed fallback when the model has none. A
// saved document takes its folder and file name from the local path. The lock is taken only after
// all UNO calls, so readers never wait on soffice.
void LoDocument::refreshName() const {
    try {
        const OUString url = state_->model->getURL();
        QString path, name;
        if (url.isEmpty()) {
            Reference<frame::XTitle> title(state_->model, UNO_QUERY);
            name = title.is() ? qs(title->getTitle()) : u"文書"_s;
        } else {
            const QFileInfo info(localFile(url));
            path = info.absolutePath();
            name = info.fileName();
        }
        std::lock_guard locked(nameMutex_);
        path_ = path;
        name_ = name;
    } catch (const uno::Exception&) {
        // closed meanwhile: the last known name stays
    }
}

QString LoDocument::path() const {
    // Refreshed only while open. A closed document keeps answering with the last name and path it
    // had.
    if (isOpen()) worker_->call([&] { refreshName(); });
    std::lock_guard locked(nameMutex_);
    return path_;
}

QString LoDocument::name() const {
    if (isOpen()) worker_->call([&] { refreshName(); });
    std::lock_guard locked(nameMutex_);
    return name_;
}

bool LoDocument::isOpen() const { return usable(app_, *open_); }

void LoDocument::check() const { checkUsable(app_, *open_, u"文書は閉じられています。"_s); }

template <class F>
auto LoDocument::guarded(F task) const {
    return guardedCall(*worker_, [this] { check(); }, task, u"文書の操作"_s);
}

bool LoDocument::isModified() const {
    // A closed document reports unmodified without queuing anything on the worker.
    if (!isOpen()) return false;
    return guarded([&] {
        Reference<util::XModifiable> modifiable(state_->model, UNO_QUERY);
        return modifiable.is() && modifiable->isModified();
    });
}

void LoDocument::typeText(const QString& text) {
    guarded([&] {
        Reference<text::XTextViewCursorSupplier> supplier(state_->model->getCurrentController(), UNO_QUERY_THROW);
        Reference<text::XTextViewCursor> view = supplier->getViewCursor();
        // A text cursor made from the view cursor: a plain insertString at the view cursor does nothing
        // inside a table cell.
        Reference<text::XText> where = view->getText();
        Reference<text::XTextCursor> cursor = where->createTextCursorByRange(view.get());
        where->insertString(cursor.get(), ou(text), true);
        // Moving the view cursor to the end of the inserted text lets the next typeText continue
        // after it.
        cursor->collapseToEnd();
        view->gotoRange(cursor.get(), false);
    });
}

namespace {

// Walks a text's parts in order. Each paragraph becomes one line. A table is flattened cell by
// cell in the order getCellNames gives, recursing into each cell, so nested tables work too. A
// text that cannot be enumerated becomes one line holding its whole string.
void collect(const Reference<text::XText>& text, QStringList& lines) {
    Reference<container::XEnumerationAccess> access(text, UNO_QUERY);
    if (!access.is()) {
        lines << qs(text->getString());
        return;
    }
    Reference<container::XEnumeration> parts = access->createEnumeration();
    while (parts->hasMoreElements()) {
        const Any part = parts->nextElement();
        Reference<text::XTextTable> table(part, UNO_QUERY);
        if (table.is()) {
            const uno::Sequence<OUString> cells = table->getCellNames();
            for (sal_Int32 i = 0; i < cells.getLength(); ++i) {
                Reference<text::XText> cell(table->getCellByName(cells[i]), UNO_QUERY);
                if (cell.is()) collect(cell, lines);
            }
            continue;
        }
        Reference<text::XTextRange> paragraph(part, UNO_QUERY);
        if (paragraph.is()) lines << qs(paragraph->getString());
    }
}

// Two paragraphs "a" and "b" give "a\nb"; a table with cells "x" and "y" after them adds "\nx\ny".
QString storyText(const Reference<text::XText>& text) {
    QStringList lines;
    collect(text, lines);
    return lines.join(u'\n');
}

}  // namespace

// Text frames, graphics and embedded objects also appear on the draw page. They are skipped
// because their text, if any, is reached elsewhere.
std::vector<Reference<text::XText>> LoDocument::shapeTexts() const {
    std::vector<Reference<text::XText>> texts;
    Reference<drawing::XDrawPageSupplier> supplier(state_->model, UNO_QUERY);
    if (!supplier.is()) return texts;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // getDrawPage is deprecated on this interface, so the warning is silenced just for this call.
    Reference<container::XIndexAccess> shapes(supplier->getDrawPage(), UNO_QUERY);
#pragma GCC diagnostic pop
    if (!shapes.is()) return texts;
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
        Reference<uno::XInterface> shape(shapes->getByIndex(i), UNO_QUERY);
        if (supports(shape, "com.sun.star.text.TextFrame") || supports(shape, "com.sun.star.text.TextGraphicObject") ||
            supports(shape, "com.sun.star.text.TextEmbeddedObject"))
            continue;
        Reference<beans::XPropertySet> properties(shape, UNO_QUERY);
        if (get<bool>(properties, "TextBox")) continue;  // a text box: its text is a frame's
        Reference<text::XText> text(shape, UNO_QUERY);
        if (text.is()) texts.push_back(text);
    }
    return texts;
}

QStringList LoDocument::texts(Stories stories) const {
    return guarded([&] {
        Reference<text::XTextDocument> document(state_->model, UNO_QUERY_THROW);
        // The body is always first. With Stories::Body the list holds just that one entry.
        QStringList out{storyText(document->getText())};
        if (stories == Stories::Body) return out;
        // Headers and footers of every page style that has them.
        std::vector<Reference<uno::XInterface>> seen;
        // The same text object can come back from several properties or page styles. Comparing
        // XInterface identities adds each story once.
        auto add = [&](const Reference<text::XText>& text) {
            if (!text.is()) return;
            Reference<uno::XInterface> identity(text, UNO_QUERY);
            for (const auto& s : seen)
                if (s == identity) return;
            seen.push_back(identity);
            out << storyText(text);
        };
        Reference<style::XStyleFamiliesSupplier> families(state_->model, UNO_QUERY_THROW);
        Reference<container::XNameAccess> pageStyles(families->getStyleFamilies()->getByName(ascii("PageStyles")),
                                                     UNO_QUERY_THROW);
        const uno::Sequence<OUString> names = pageStyles->getElementNames();
        for (sal_Int32 i = 0; i < names.getLength(); ++i) {
            Reference<beans::XPropertySet> style(pageStyles->getByName(names[i]), UNO_QUERY);
            for (const char* part : {"Header", "Footer"}) {
                const QByteArray on = QByteArray(part) + "IsOn";
                // Builds property names such as "HeaderIsOn", then "HeaderText", "HeaderTextLeft"
                // and "HeaderTextFirst". Styles with the part switched off contribute nothing.
                if (!get<bool>(style, on.constData())) continue;
                for (const char* which : {"Text", "TextLeft", "TextFirst"}) {
                    const QByteArray property = QByteArray(part) + which;
                    add(get<Reference<text::XText>>(style, property.constData()));
                }
            }
        }
        Reference<text::XTextFramesSupplier> frameSupplier(state_->model, UNO_QUERY);
        if (frameSupplier.is()) {
            Reference<container::XIndexAccess> frames(frameSupplier->getTextFrames(), UNO_QUERY);
            for (sal_Int32 i = 0; frames.is() && i < frames->getCount(); ++i) {
                Reference<text::XTextFrame> frame(frames->getByIndex(i), UNO_QUERY);
                if (frame.is()) add(frame->getText());
            }
        }
        // The resulting order is body, then headers and footers, then frames, then drawing-shape
        // texts.
        for (const auto& text : shapeTexts()) add(text);
        return out;
    });
}

Reference<util::XSearchDescriptor> LoDocument::descriptor(const Find& find) const {
    Reference<util::XSearchable> searchable(state_->model, UNO_QUERY_THROW);
    // Whole-word, similarity and style searching are switched off, so only plain or
    // regular-expression matching by the Find settings remains.
    Reference<util::XSearchDescriptor> d = searchable->createSearchDescriptor();
    d->setSearchString(ou(find.text));
    Reference<beans::XPropertySet> p(d, UNO_QUERY_THROW);
    p->setPropertyValue(ascii("SearchCaseSensitive"), Any(find.matchCase));
    p->setPropertyValue(ascii("SearchRegularExpression"), Any(find.regularExpression));
    p->setPropertyValue(ascii("SearchWords"), Any(false));
    p->setPropertyValue(ascii("SearchSimilarity"), Any(false));
    p->setPropertyValue(ascii("SearchStyles"), Any(false));
    // Writer's search folds case only: letters of other widths never match (no "ignore width").
    return d;
}

std::vector<Reference<text::XTextRange>> LoDocument::findAll(const Find& find) const {
    // Rejected before any search, because an empty search string would not mean "nothing".
    if (find.text.isEmpty()) throw Error(Failed, u"検索する文字列が空です。"_s);
    Reference<util::XSearchable> searchable(state_->model, UNO_QUERY_THROW);
    Reference<container::XIndexAccess> found = searchable->findAll(descriptor(find));
    std::vector<Reference<text::XTextRange>> ranges;
    // Starts at count - 1, or at -1 when nothing came back, and walks down. This gives the
    // last-first order, so changing a later match never shifts the ranges of earlier ones.
    for (sal_Int32 i = found.is() ? found->getCount() - 1 : -1; i >= 0; --i) {
        Reference<text::XTextRange> range(found->getByIndex(i), UNO_QUERY);
        if (range.is()) ranges.push_back(range);
    }
    return ranges;
}

// Whether the place ends its paragraph and the next part of the same text (body, cell, header, frame) is a
// plain paragraph: never a table (a cursor moved on from a paragraph before a table skips the whole table,
// and removing up to it would remove the table), never past the end of a cell or the story.
bool LoDocument::joinsPlainParagraph(const Place& place) const {
    Reference<container::XEnumerationAccess> access(place.text, UNO_QUERY);
    Reference<text::XTextRangeCompare> compare(place.text, UNO_QUERY);
    if (!access.is() || !compare.is()) return false;
    const Reference<text::XTextRange> end = place.cursor->getEnd();
    Reference<container::XEnumeration> parts = access->createEnumeration();
    while (parts->hasMoreElements()) {
        Reference<text::XTextRange> part(parts->nextElement(), UNO_QUERY);
        if (!part.is() || !supports(part, "com.sun.star.text.Paragraph")) continue;
        // The paragraph that holds the place's end: before it ends, or at its end.
        if (compare->compareRegionEnds(part, end) > 0) continue;  // it ends before the place
        if (compare->compareRegionStarts(part, end) < 0) return false;  // past the place: not found
        if (compare->compareRegionEnds(part, end) != 0) return false;   // the place is inside it
        if (!parts->hasMoreElements()) return false;                    // the last of its text
        Reference<uno::XInterface> next(parts->nextElement(), UNO_QUERY);
        // The part right after the place's paragraph decides the answer. A table or anything else
        // means false, so its removal never reaches into a table.
        return supports(next, "com.sun.star.text.Paragraph") && !supports(next, "com.sun.star.text.TextTable");
    }
    return false;
}

int LoDocument::replaceInShapes(const Find& find, const QString& replacement, bool joinParagraph) const {
    // Drawing-shape text is outside Writer's search, so Qt's regular expressions do the matching
    // here. Plain text is escaped, and case folding follows matchCase.
    QRegularExpression pattern(find.regularExpression ? find.text : QRegularExpression::escape(find.text),
                               find.matchCase ? QRegularExpression::NoPatternOption
                                              : QRegularExpression::CaseInsensitiveOption);
    // An invalid pattern replaces nothing and adds nothing to the count, without an error.
    if (!pattern.isValid()) return 0;
    int count = 0;
    for (const auto& text : shapeTexts()) {
        // Paragraph by paragraph, last first, so earlier positions stay valid.
        std::vector<Reference<text::XTextRange>> paragraphs;
        Reference<container::XEnumerationAccess> access(text, UNO_QUERY);
        if (!access.is()) continue;
        Reference<container::XEnumeration> parts = access->createEnumeration();
        while (parts->hasMoreElements()) {
            Reference<text::XTextRange> p(parts->nextElement(), UNO_QUERY);
            if (p.is()) paragraphs.push_back(p);
        }
        for (auto p = paragraphs.rbegin(); p != paragraphs.rend(); ++p) {
            const QString s = qs((*p)->getString());
            std::vector<std::pair<qsizetype, qsizetype>> matches;
            for (auto it = pattern.globalMatch(s); it.hasNext();) {
                const auto m = it.next();
                // Zero-length matches, such as "x*" matching empty text, are dropped, so no empty
                // replacement is ever made.
                if (m.capturedLength() > 0) matches.emplace_back(m.capturedStart(), m.capturedLength());
            }
            // The loop runs in reverse, so the first paragraph visited is the text's final one.
            // Its end is never taken, because nothing follows it to join.
            const bool last = p == paragraphs.rbegin();
            // Within a paragraph, matches are replaced from the last to the first, so the
            // character offsets of the earlier ones stay right.
            for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
                Reference<text::XTextCursor> c = text->createTextCursorByRange((*p)->getStart());
                c->goRight(static_cast<sal_Int16>(m->first), false);
                c->goRight(static_cast<sal_Int16>(m->second), true);
                // A match ending the paragraph also takes the paragraph break. In "abcX", finding
                // "X" gives start 3 and length 1; 3 + 1 equals the size 4, so the paragraph joins
                // the next one.
                if (joinParagraph && m->first + m->second == s.size() && !last) c->goRight(1, true);
                c->setString(ou(replacement));
                ++count;
            }
        }
    }
    return count;
}

int LoDocument::replaceAll(const Find& find, const QString& replacement) {
    return guarded([&] {
        if (find.text.isEmpty()) throw Error(Failed, u"検索する文字列が空です。"_s);
        Reference<util::XReplaceable> replaceable(state_->model, UNO_QUERY_THROW);
        Reference<util::XReplaceDescriptor> d = replaceable->createReplaceDescriptor();
        d->setSearchString(ou(find.text));
        d->setReplaceString(ou(replacement));
        Reference<beans::XPropertySet> p(d, UNO_QUERY_THROW);
        p->setPropertyValue(ascii("SearchCaseSensitive"), Any(find.matchCase));
        p->setPropertyValue(ascii("SearchRegularExpression"), Any(find.regularExpression));
        p->setPropertyValue(ascii("SearchWords"), Any(false));
        p->setPropertyValue(ascii("SearchSimilarity"), Any(false));
        p->setPropertyValue(ascii("SearchStyles"), Any(false));
        // Writer's replaceAll covers what its search reaches. Shape text is then handled
        // separately and added to the count.
        int count = static_cast<int>(replaceable->replaceAll(d.get()));
        count += replaceInShapes(find, replacement, false);
        return count;
    });
}

int LoDocument::removeJoiningParagraph(const Find& find) {
    return guarded([&] {
        int count = 0;
        for (const auto& range : findAll(find)) {
            Place place = placeOf(range);
            // With the paragraph end taken too, "Name:X" followed by "Next" becomes "Name:Next". A
            // match filling its whole paragraph removes that paragraph.
            if (joinsPlainParagraph(place)) place.cursor->goRight(1, true);  // the paragraph end goes too
            place.cursor->setString(OUString());
            ++count;
        }
        // Shapes get the same treatment: matches are emptied, and a match ending a paragraph joins
        // it to the next.
        count += replaceInShapes(find, QString(), true);
        return count;
    });
}

int LoDocument::replaceWithTextFile(const Find& find, const QString& file, const QString& encoding) {
    if (!QFileInfo(file).isFile()) throw Error(Failed, u"ファイルが見つかりません: "_s + file);
    const OUString url = fileUrl(file);
    // The options are the encoding, CRLF line ends, an empty field and the ja-JP language. The
    // encoding "utf-8" gives "UTF8,CRLF,,ja-JP".
    const OUString options = ou(filterEncoding(encoding) + u",CRLF,,ja-JP"_s);
    return guarded([&] {
        int count = 0;
        for (const auto& range : findAll(find)) {
            Place place = placeOf(range);
            // The found text is emptied first, so the file's content goes in where it stood.
            place.cursor->setString(OUString());
            Reference<document::XDocumentInsertable> insertable(place.cursor, UNO_QUERY_THROW);
            insertable->insertDocumentFromURL(
                url, props({prop("FilterName", Any(ascii("Text (encoded)"))), prop("FilterOptions", Any(options))}));
            ++count;
        }
        return count;
    });
}

int LoDocument::replaceWithPicture(const Find& find, const QString& file) {
    if (!QFileInfo(file).isFile()) throw Error(Failed, u"ファイルが見つかりません: "_s + file);
    const OUString url = fileUrl(file);
    return guarded([&] {
        auto app = app_.lock();
        // The picture is read once from the file. Every match then gets its own graphic object
        // sharing that one graphic.
        Reference<graphic::XGraphicProvider> provider = graphic::GraphicProvider::create(app->context());
        Reference<graphic::XGraphic> picture = provider->queryGraphic(props({prop("URL", Any(url))}));
        if (!picture.is()) throw Error(Failed, u"画像を読めません: "_s + file);
        Reference<beans::XPropertySet> info(picture, UNO_QUERY);
        awt::Size size = get<awt::Size>(info, "Size100thMM");
        if (size.Width <= 0 || size.Height <= 0) {
            const awt::Size pixels = get<awt::Size>(info, "SizePixel");
            // Sizes in hundredths of a millimetre at 96 pixels per inch, using integer division.
            // An 800×600 picture becomes 21166×15875, about 212×159 mm.
            size = awt::Size(pixels.Width * 2540 / 96, pixels.Height * 2540 / 96);
        }
        Reference<lang::XMultiServiceFactory> factory(state_->model, UNO_QUERY_THROW);
        int count = 0;
        for (const auto& range : findAll(find)) {
            Reference<text::XTextContent> object(factory->createInstance(ascii("com.sun.star.text.TextGraphicObject")),
                                                 UNO_QUERY_THROW);
            Reference<beans::XPropertySet> properties(object, UNO_QUERY_THROW);
            // The graphic itself, not its URL: stored in the document, not linked to the file.
            properties->setPropertyValue(ascii("Graphic"), Any(picture));
            // Anchored as a character, so the picture moves with the text like a letter.
            properties->setPropertyValue(ascii("AnchorType"), Any(text::TextContentAnchorType_AS_CHARACTER));
            if (size.Width > 0 && size.Height > 0) properties->setPropertyValue(ascii("Size"), Any(size));
            Place place = placeOf(range);
            // With absorb set, the object replaces the found text instead of going in beside it.
            place.text->insertTextContent(place.cursor.get(), object, true);
            ++count;
        }
        return count;
    });
}

int LoDocument::replaceWithFileLink(const Find& find, const QString& file) {
    const OUString url = fileUrl(file);
    const QString name = QFileInfo(file).fileName();
    return guarded([&] {
        int count = 0;
        for (const auto& range : findAll(find)) {
            Place place = placeOf(range);
            place.cursor->setString(ou(name));
            // When the cursor does not read back exactly the name, it is reset to the last
            // name.size() characters before its end. The link then covers just the inserted name.
            if (qs(place.cursor->getString()) != name) {
                place.cursor->collapseToEnd();
                place.cursor->goLeft(static_cast<sal_Int16>(name.size()), true);
            }
            Reference<beans::XPropertySet>(place.cursor, UNO_QUERY_THROW)->setPropertyValue(ascii("HyperLinkURL"), Any(url));
            ++count;
        }
        return count;
    });
}

void LoDocument::storeQuietly() {
    Reference<frame::XStorable> storable(state_->model, UNO_QUERY_THROW);
    // An untitled document has nowhere to be stored, so it raises NoDocument. Callers such as quit
    // and close let that error stop them.
    if (!storable->hasLocation()) throw Error(NoDocument, u"この文書はまだ保存されていません（名前を付けて保存してください）。"_s);
    storable->store();
}

void LoDocument::save() {
    guarded([&] {
        storeQuietly();  // in the format it was loaded in (MS Word 97 for a .doc)
    });
}

void LoDocument::saveAs(const QString& file) {
    const OUString url = fileUrl(file);
    guarded([&] {
        Reference<frame::XStorable> storable(state_->model, UNO_QUERY_THROW);
        // Always stored with the Word 97 filter, whatever extension the file has, and an existing
        // file is overwritten. refreshName then reports the new location.
        storable->storeAsURL(url, props({prop("FilterName", Any(ascii("MS Word 97"))), prop("Overwrite", Any(true))}));
        refreshName();
    });
}

void LoDocument::exportPdf(const QString& file) {
    const OUString url = fileUrl(file);
    guarded([&] {
        Reference<frame::XStorable> storable(state_->model, UNO_QUERY_THROW);
        // storeToURL writes a copy. The document keeps its own location, and its title stays the
        // same.
        storable->storeToURL(url,
                             props({prop("FilterName", Any(ascii("writer_pdf_Export"))), prop("Overwrite", Any(true))}));
    });
}

void LoDocument::printOut(const QString& title) {
    // The printer is chosen on the caller's thread. Only exportPdf below goes through the worker.
    auto app = app_.lock();
    const QString printer = app ? app->printerForPrint() : QString();
    if (printer.isEmpty()) throw Error(Failed, u"プリンターがありません。"_s);
    // The document goes to the print system as a PDF of its own: the job then carries the title it is given
    // (LibreOffice's own print names it by the file), and the print system's answer, its job number or
    // why it refused, comes back at once.
    // The merged letter lives only in the soffice's private folder, never in the shared temporary folder.
    const QString base = app ? app->privateFolder() : QString();
    if (base.isEmpty()) throw Error(Failed, endedMessage());
    // The temporary folder and its PDF are removed when this function returns, after CUPS has
    // received the file.
    const QTemporaryDir folder(base + u"/print-XXXXXX"_s);
    if (!folder.isValid()) throw Error(Failed, u"印刷用の一時フォルダーを作れません: "_s + folder.errorString());
    const QString pdf = folder.filePath(u"print.pdf"_s);
    exportPdf(pdf);
    const QString jobTitle = title.isEmpty() ? name() : title;
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), QFile::encodeName(pdf).constData(),
                                   jobTitle.toUtf8().constData(), 0, nullptr);
    // cupsPrintFile2 returns 0 on failure, and the CUPS error text is passed on in the message.
    if (job <= 0)
        throw Error(Failed, u"プリンター「"_s + printer + u"」が印刷を受け付けませんでした: "_s +
                                QString::fromUtf8(cupsLastErrorString()));
}

void LoDocument::close(Close how) {
    auto app = app_.lock();
    guarded([&] {
        Reference<util::XModifiable> modifiable(state_->model, UNO_QUERY);
        const bool modified = modifiable.is() && modifiable->isModified();
        if (modified) {
            // Save stores the document first, and Discard marks it unmodified. Either way it then
            // falls through to the unconditional close below.
            if (how == Close::Save) {
                storeQuietly();
            } else if (how == Close::Discard) {
                modifiable->setModified(false);
            } else if (app->headless()) {
                // The document stays open and no error is raised.
                return;  // nobody can be asked: the document stays open
            } else {
                // LibreOffice's own question, in the document's window (blocks this worker until answered).
                Reference<frame::XController> controller = state_->model->getCurrentController();
                Reference<frame::XFrame> frame;
                if (controller.is()) frame = controller->getFrame();
                if (frame.is()) {
                    Reference<awt::XWindow> window = frame->getContainerWindow();
                    if (window.is()) window->setVisible(true);
                    Reference<frame::XDispatchHelper> helper = frame::DispatchHelper::create(app->context());
                    // Dispatching CloseDoc lets LibreOffice ask its own question and close, or not
                    // close, as the user answers. This method then returns without closing the
                    // document itself.
                    helper->executeDispatch(Reference<frame::XDispatchProvider>(frame, UNO_QUERY_THROW),
                                            ascii(".uno:CloseDoc"), ascii(""), 0, {});
                    return;
                }
            }
        }
        Reference<util::XCloseable> closeable(state_->model, UNO_QUERY_THROW);
        // Reached for an unmodified document and after Save or Discard. close(true) hands
        // ownership to the model's close.
        closeable->close(true);
    });
}

// ---- the provider ----

class LoProvider final : public Provider {
public:
    // The one worker is shared by the application, its documents and its workbooks, so every UNO
    // call of this provider runs on the same thread.
    LoProvider() : worker_(std::make_shared<UnoWorker>()) {}
    ~LoProvider() override { shutdown(); }

    std::shared_ptr<Application> running() override {
        std::lock_guard locked(mutex_);
        if (app_ && app_->isRunning()) return app_;
        // An application whose soffice ended by itself is cleaned up before reporting that none
        // runs.
        retire();
        throw Error(NotRunning, u"LibreOffice は起動していません。"_s);
    }

    std::shared_ptr<Application> start() override {
        std::lock_guard locked(mutex_);
        if (app_ && app_->isRunning()) return app_;
        retire();
        auto app = std::make_shared<LoApplication>(worker_);
        // app_ is set only after launch succeeds, so a failed start leaves no application behind.
        worker_->call([&] { app->launch(); });
        // The area is remembered in area_, so an application started later still opens its windows
        // on it.
        app->setWindowArea(area_);
        app_ = app;
        return app_;
    }

    void setWindowArea(const QRect& area) override {
        std::lock_guard locked(mutex_);
        area_ = area;
        if (app_ && app_->isRunning()) app_->setWindowArea(area);
    }

    void shutdown() override {
        std::lock_guard locked(mutex_);
        if (!app_) return;
        auto app = app_;
        app_.reset();
        // Without questions; when soffice hangs (or shows a dialog), its process group is killed, which also
        // ends the call stuck on the worker.
        if (!worker_->callFor([app] { app->endQuietly(); }, kExitLimitMs + 2000)) {
            app->killNow();
            worker_->callFor([] {}, kExitLimitMs);
        }
        // end(true) runs last even after endQuietly has already ended soffice: it drops any
        // remaining references and removes the process's files.
        worker_->callFor([app] { app->end(true); }, kExitLimitMs);
    }

private:
    // Cleans up after an application that ended by itself (the user quit LibreOffice).
    void retire() {
        if (!app_) return;
        auto app = app_;
        app_.reset();
        // The ended application's references are dropped and its files removed on the worker
        // before a new one can start.
        worker_->call([&] { app->end(true); });
    }

    std::recursive_mutex mutex_;
    std::shared_ptr<UnoWorker> worker_;
    std::shared_ptr<LoApplication> app_;
    QRect area_;
};

}  // namespace
}  // namespace office::lo

// C linkage and default visibility let the program find this factory by name in the shared
// library. The caller owns the returned provider, whose destructor shuts LibreOffice down.
extern "C" __attribute__((visibility("default"))) office::Provider* lumaro_office_provider() {
    return new office::lo::LoProvider();
}
