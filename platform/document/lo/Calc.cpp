#include "platform/document/lo/Calc.h"

#include "platform/document/lo/Uno.h"
#include "platform/files/Writes.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

using namespace Qt::StringLiterals;
using namespace com::sun::star;
using rtl::OUString;
using uno::Any;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace office::lo {

// Rows sent to LibreOffice in one call: large enough that the calls cost little, small enough that one
// message stays a few megabytes.
constexpr size_t kRowsPerCall = 2000;
// What one worksheet of an Excel 97-2003 file holds.
constexpr sal_Int32 kXlsRows = 65536;
constexpr sal_Int32 kXlsColumns = 256;
// Characters of one cell's text; LibreOffice cuts a longer one when it stores the file, saying nothing.
constexpr qsizetype kXlsTextLength = 32767;

struct LoWorkbook::State {
    Reference<frame::XModel> model;
    Reference<sheet::XSpreadsheet> sheet;  // the first worksheet
    QDate nullDate;                        // day 0 of the document's date numbers
    // Number formats of dates, date-times and Booleans.
    sal_Int32 date = 0;
    sal_Int32 dateTime = 0;
    sal_Int32 boolean = 0;
};

namespace {

// The number format a cell needs: none of its own (Plain), or a date, date-time or Boolean one.
enum Kind { Plain = -1, Date = 0, DateTime = 1, Boolean = 2 };
constexpr size_t kKinds = 3;

QString calcMissing(const QString& why) {
    QString message = u"Excel のブックを作るには LibreOffice Calc が必要です（Debian のパッケージ libreoffice-calc）。"_s;
    if (!why.trimmed().isEmpty()) message += u"（"_s + why.trimmed() + u"）"_s;
    return message;
}

// The format's key, added to the document's formats when it has none such yet. Codes in the en-US
// notation, whatever the interface language.
sal_Int32 formatKey(const Reference<util::XNumberFormats>& formats, const char* code) {
    const lang::Locale locale(ascii("en"), ascii("US"), OUString());
    const sal_Int32 key = formats->queryKey(ascii(code), locale, false);
    return key >= 0 ? key : formats->addNew(ascii(code), locale);
}

bool isNumber(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

// The value setDataArray takes for a cell: a text is always text (never read as a number, date or formula),
// an empty text leaves the cell empty; dates and Booleans are numbers whose format `kind` says.
Any cellValue(const QVariant& v, const QDate& nullDate, Kind& kind) {
    kind = Plain;
    if (!v.isValid()) return Any(OUString());
    switch (v.typeId()) {
    case QMetaType::QString: return Any(ou(v.toString()));
    case QMetaType::Bool:
        kind = Boolean;
        return Any(v.toBool() ? 1.0 : 0.0);
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        if (!d.isValid()) return Any(OUString());
        kind = Date;
        return Any(static_cast<double>(nullDate.daysTo(d)));
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        if (!t.isValid()) return Any(OUString());
        kind = DateTime;
        return Any(static_cast<double>(nullDate.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0);
    }
    default:
        if (isNumber(v.typeId())) return Any(v.toDouble());
        return Any(ou(v.toString()));
    }
}

// Drops the workbook's changes, so that closing asks nothing, and closes it.
void discardAndClose(const Reference<frame::XModel>& model) {
    Reference<util::XModifiable> modifiable(model, UNO_QUERY);
    if (modifiable.is()) modifiable->setModified(false);
    Reference<util::XCloseable>(model, UNO_QUERY_THROW)->close(true);
}

void closeQuietly(LoWorkbook::State& state) {
    try {
        discardAndClose(state.model);
    } catch (const uno::Exception&) {
        // soffice went, or the document was closed already
    }
}

// Fills rows [begin, end) of `rows`, each `width` values long, at (top, left): their values in one call, then
// the number formats in one call per kind of cell (over the vertical runs of each column).
void writeBlock(const LoWorkbook::State& state, sal_Int32 top, sal_Int32 left, const std::vector<QVariantList>& rows,
                size_t begin, size_t end, sal_Int32 width) {
    const auto height = static_cast<sal_Int32>(end - begin);
    uno::Sequence<uno::Sequence<Any>> data(height);
    std::array<std::vector<table::CellRangeAddress>, kKinds> runs;
    struct Run {
        Kind kind = Plain;
        sal_Int32 from = 0;
    };
    std::vector<Run> open(static_cast<size_t>(width));
    auto finish = [&](sal_Int32 column, sal_Int32 untilRow) {
        const Run& run = open[static_cast<size_t>(column)];
        if (run.kind == Plain) return;
        table::CellRangeAddress address;
        address.Sheet = 0;
        address.StartColumn = left + column;
        address.EndColumn = left + column;
        address.StartRow = top + run.from;
        address.EndRow = top + untilRow - 1;
        runs[static_cast<size_t>(run.kind)].push_back(address);
    };
    for (sal_Int32 r = 0; r < height; ++r) {
        const QVariantList& values = rows[begin + static_cast<size_t>(r)];
        uno::Sequence<Any> line(width);
        Any* cells = line.getArray();
        for (sal_Int32 c = 0; c < width; ++c) {
            Kind kind = Plain;
            cells[c] = cellValue(values[c], state.nullDate, kind);
            Run& run = open[static_cast<size_t>(c)];
            if (kind == run.kind) continue;
            finish(c, r);
            run = {kind, r};
        }
        data.getArray()[r] = line;
    }
    for (sal_Int32 c = 0; c < width; ++c) finish(c, height);

    Reference<table::XCellRange> range =
        state.sheet->getCellRangeByPosition(left, top, left + width - 1, top + height - 1);
    // Cells written before may carry a date or Boolean format: the block starts without any (a format of its
    // own, even the general one, would make Excel files hold its empty cells).
    Reference<beans::XPropertyState>(range, UNO_QUERY_THROW)->setPropertyToDefault(ascii("NumberFormat"));
    Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);

    const std::array<sal_Int32, kKinds> keys = {state.date, state.dateTime, state.boolean};
    Reference<lang::XMultiServiceFactory> factory(state.model, UNO_QUERY_THROW);
    for (size_t kind = 0; kind < kKinds; ++kind) {
        if (runs[kind].empty()) continue;
        Reference<sheet::XSheetCellRangeContainer> cells(
            factory->createInstance(ascii("com.sun.star.sheet.SheetCellRanges")), UNO_QUERY_THROW);
        uno::Sequence<table::CellRangeAddress> addresses(static_cast<sal_Int32>(runs[kind].size()));
        std::copy(runs[kind].begin(), runs[kind].end(), addresses.getArray());
        cells->addRangeAddresses(addresses, false);
        Reference<beans::XPropertySet>(cells, UNO_QUERY_THROW)->setPropertyValue(ascii("NumberFormat"), Any(keys[kind]));
    }
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// An empty file beside the target, for LibreOffice to store into: the rename that replaces the target then
// stays within one file system. Made by this process, so it has the permissions any new file of ours has.
struct Beside {
    QString path;
    mode_t mode = 0644;
};

Beside createBeside(const QString& file) {
    const QFileInfo target(file);
    const QString folder = target.absolutePath();
    for (int attempt = 0; attempt < 16; ++attempt) {
        Beside made;
        made.path = folder + u"/.lumaro-"_s + QString::number(QRandomGenerator::system()->generate64(), 16) + u".tmp"_s;
        const int fd = ::open(QFile::encodeName(made.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) made.mode = st.st_mode & 0777;
            ::close(fd);
            return made;
        }
        if (errno == EEXIST) continue;
        if (errno == ENOENT || errno == ENOTDIR) throw Error(Failed, u"保存先のフォルダーがありません: "_s + folder);
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            throw Error(Failed, u"保存先のフォルダーに書き込めません: "_s + folder);
        throw Error(Failed, file + u" に保存できません: "_s + errnoText());
    }
    throw Error(Failed, file + u" に保存できません（一時ファイルを作れません）。"_s);
}

}  // namespace

std::shared_ptr<LoWorkbook> LoWorkbook::create(std::shared_ptr<UnoWorker> worker, std::weak_ptr<Application> app,
                                               const Reference<frame::XDesktop2>& desktop) {
    Reference<frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
    Reference<lang::XComponent> component;
    try {
        // Never shown, even when the application's documents are.
        component = loader->loadComponentFromURL(ascii("private:factory/scalc"), ascii("_blank"), 0,
                                                 props({prop("Hidden", Any(true))}));
    } catch (const lang::IllegalArgumentException& e) {
        throw Error(NotInstalled, calcMissing(qs(e.Message)));  // no Calc: "Unsupported URL", type detection failed
    }
    auto state = std::make_shared<State>();
    state->model.set(component, UNO_QUERY);
    Reference<sheet::XSpreadsheetDocument> document(component, UNO_QUERY);
    if (!document.is()) {
        closeQuietly(*state);
        throw Error(NotInstalled, calcMissing(QString()));
    }
    try {
        prepare(*state, document);
    } catch (...) {
        closeQuietly(*state);
        throw;
    }
    return std::make_shared<LoWorkbook>(std::move(worker), std::move(app), std::move(state));
}

void LoWorkbook::prepare(State& state, const Reference<sheet::XSpreadsheetDocument>& document) {
    Reference<container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
    state.sheet.set(sheets->getByIndex(0), UNO_QUERY_THROW);

    Reference<beans::XPropertySet> settings(document, UNO_QUERY_THROW);
    // Calc measures the text of every changed row to fit its height, which costs ten times the writing;
    // the rows keep their standard height. Nobody undoes anything here either.
    for (const char* name : {"IsAdjustHeightEnabled", "IsUndoEnabled"})
        if (settings->getPropertySetInfo()->hasPropertyByName(ascii(name))) settings->setPropertyValue(ascii(name), Any(false));
    const util::Date nullDate = get<util::Date>(settings, "NullDate", util::Date(30, 12, 1899));
    state.nullDate = QDate(nullDate.Year, nullDate.Month, nullDate.Day);

    Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
    Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
    Reference<util::XNumberFormatTypes> types(formats, UNO_QUERY_THROW);
    const lang::Locale locale(ascii("en"), ascii("US"), OUString());
    // Stored as Boolean cells in an Excel file.
    state.boolean = types->getStandardFormat(util::NumberFormat::LOGICAL, locale);
    state.date = formatKey(formats, "YYYY/MM/DD");
    state.dateTime = formatKey(formats, "YYYY/MM/DD HH:MM:SS");
}

LoWorkbook::LoWorkbook(std::shared_ptr<UnoWorker> worker, std::weak_ptr<Application> app, std::shared_ptr<State> state)
    : worker_(std::move(worker)),
      app_(std::move(app)),
      state_(std::move(state)),
      open_(std::make_shared<std::atomic<bool>>(true)) {
    Reference<lang::XComponent> component(state_->model, UNO_QUERY);
    if (component.is()) component->addEventListener(new DisposeWatch(open_));
}

LoWorkbook::~LoWorkbook() {
    // Its UNO references go on the worker, like every UNO call.
    worker_->post([state = std::move(state_), open = open_, app = app_]() mutable {
        if (usable(app, *open)) closeQuietly(*state);
        state.reset();
    });
}

bool LoWorkbook::isOpen() const { return usable(app_, *open_); }

void LoWorkbook::check() const { checkUsable(app_, *open_, u"ブックは閉じられています。"_s); }

template <class F>
auto LoWorkbook::guarded(F task) const {
    return guardedCall(*worker_, [this] { check(); }, task, u"ブックの操作"_s);
}

void LoWorkbook::setSheetName(const QString& name) {
    guarded([&] {
        Reference<container::XNamed> named(state_->sheet, UNO_QUERY_THROW);
        named->setName(ou(name));
        // Calc ignores a name it does not take ("", "a/b", one of another sheet) without a word.
        if (qs(named->getName()) != name) throw Error(Failed, u"シート名「"_s + name + u"」は使えません。"_s);
    });
}

void LoWorkbook::setCells(int row, int column, const std::vector<QVariantList>& rows) {
    if (row < 0 || column < 0) throw Error(Failed, u"セルの位置が正しくありません。"_s);
    for (size_t r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QPair<int, int> at(row + int(r), column + int(c));
            const QVariant& v = rows[r][c];
            if (v.typeId() == QMetaType::QString && v.toString().size() > kXlsTextLength)
                longTexts_.insert(at);
            else
                longTexts_.remove(at);
        }
    guarded([&] {
        // Runs of rows of one length, a call each: cells past the end of a shorter row stay as they were.
        for (size_t begin = 0; begin < rows.size();) {
            const qsizetype width = rows[begin].size();
            size_t end = begin + 1;
            while (end < rows.size() && end - begin < kRowsPerCall && rows[end].size() == width) ++end;
            if (width > 0)
                writeBlock(*state_, row + static_cast<sal_Int32>(begin), column, rows, begin, end,
                           static_cast<sal_Int32>(width));
            begin = end;
        }
    });
}

void LoWorkbook::saveAs(const QString& file) {
    check();
    if (!longTexts_.isEmpty()) {
        const QPair<int, int> at = *longTexts_.cbegin();
        throw Error(Failed, u"Excel 97-2003 のブックのセルは 32,767 文字までです（%1 行 %2 列の値はそれより長い）。"_s.arg(at.first + 1)
                                .arg(at.second + 1));
    }
    const Beside temp = createBeside(file);
    const QByteArray tempName = QFile::encodeName(temp.path);
    try {
        guarded([&] {
            Reference<sheet::XSheetCellCursor> cursor = state_->sheet->createCursor();
            Reference<sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
            const table::CellRangeAddress used = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
            // LibreOffice would drop what does not fit, saying nothing.
            if (used.EndRow >= kXlsRows || used.EndColumn >= kXlsColumns)
                throw Error(Failed, u"Excel 97-2003 のブックの 1 シートは 65,536 行、256 列までです（このシートは "_s +
                                        QString::number(used.EndRow + 1) + u" 行、"_s + QString::number(used.EndColumn + 1) +
                                        u" 列あります）。"_s);
            Reference<frame::XStorable> storable(state_->model, UNO_QUERY_THROW);
            storable->storeToURL(fileUrl(temp.path),
                                 props({prop("FilterName", Any(ascii("MS Excel 97"))), prop("Overwrite", Any(true))}));
        });
        // soffice writes with its own umask (only ours): the file gets the permissions of the one made here.
        ::chmod(tempName.constData(), temp.mode);
        // On disk before it takes the old one's place: a power cut never leaves an empty workbook there.
        if (!files::syncFile(temp.path)) throw Error(Failed, file + u" に保存できません: "_s + errnoText());
        if (::rename(tempName.constData(), QFile::encodeName(file).constData()) != 0)
            throw Error(Failed, file + u" に保存できません: "_s + errnoText());
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }
}

void LoWorkbook::close() {
    guarded([&] {
        discardAndClose(state_->model);
        *open_ = false;
    });
}

}  // namespace office::lo
