#include "lm_dispatch/frmReadySend.h"

#include "addressbook/basSqlField.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/SendTargetSql.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNameWidth = 100;  // SENDLOG.TO_NAME
constexpr int kYieldMs = 15;

// The name columns of the book: NAME, else NAME1 and NAME2 where they exist.
QStringList nameColumns(db::Connection& c) {
    if (basSqlField::FieldExists(c, u"NAME"_s)) return {u"NAME"_s};
    QStringList columns;
    for (const QString& id : {u"NAME1"_s, u"NAME2"_s})
        if (basSqlField::FieldExists(c, id)) columns << id;
    return columns;
}

// A name longer than its column is cut rather than costing the whole job; never inside a surrogate pair.
QString fitName(const QString& name) {
    if (name.size() <= kNameWidth) return name;
    return name.left(name.at(kNameWidth - 1).isHighSurrogate() ? kNameWidth - 1 : kNameWidth);
}

// The most characters a column's value can have as text, by its definition (its CHECK holds every stored
// value to it); -1 when unbounded.
int widestText(const db::JetColumn& column) {
    if (column.type == db::JetType::Text && column.size > 0) return column.size;
    if (column.type == db::JetType::Date) return 19;  // yyyy/MM/dd HH:mm:ss
    return -1;
}

// fitName written for the engine, which counts characters, on a name N. Only a name of more than half the
// width can be wider than the column in UTF-16 units, and only one with characters beyond the BMP is cut
// otherwise than by characters: for such a name the engine adds up its characters' units. Its one
// parameter is the pattern of those characters.
QString fitNameSql() {
    return u"CASE WHEN length(N) <= %1 THEN N WHEN N NOT GLOB ? THEN substr(N, 1, %2) ELSE ("
           u"WITH RECURSIVE UNITS(CHARS, WIDTH) AS (SELECT 0, 0 UNION ALL SELECT CHARS + 1, "
           u"WIDTH + 1 + (unicode(substr(N, CHARS + 1, 1)) > 65535) FROM UNITS WHERE CHARS < length(N)) "
           u"SELECT substr(N, 1, max(CHARS)) FROM UNITS WHERE WIDTH <= %2) END"_s.arg(kNameWidth / 2)
        .arg(kNameWidth);
}

// The current moment, as stored (to the second): converted to local time only when the second changes.
class SecondClock {
public:
    const QDateTime& now() {
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        if (second != second_) {
            second_ = second;
            now_ = QDateTime::fromSecsSinceEpoch(second);
        }
        return now_;
    }

private:
    qint64 second_ = -1;
    QDateTime now_;
};

}  // namespace

frmReadySend::frmReadySend(const SendJob& job, QWidget* parent) : QDialog(parent), SendJob(job) {
    setObjectName(u"frmReadySend"_s);
    setWindowTitle(u"送信の準備をしています..."_s);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(u"progressBar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressBar);
    resize(360, 60);

    writeTimer = new forms::OneShotTimer(this);
    writeTimer->setObjectName(u"writeTimer"_s);
    writeTimer->setInterval(3000);
    connect(writeTimer, &forms::OneShotTimer::timeout, this, &frmReadySend::writeJob);
}

bool frmReadySend::prepare() {
    if (!engine::connected()) throw db::Error(u"データベースが開かれていません"_s);
    db::Connection& c = *engine::AddrConn;
    // The destination names a column read from each row: only a field of the book.
    if (method != u"P"_s && !basSqlField::IsBookField(basSqlField::FieldIdSet(c), address_type))
        throw db::Error(u"送信先の項目がありません: "_s + address_type);
    const basDispatch::TargetSql sql = basDispatch::MakeSendTargetSql(c, cond_no, select_mode, true);
    const int count = c.scalar(sql.sql, sql.params).toInt();
    if (count < 1) return false;
    progressBar->setRange(0, count);
    progressBar->setValue(0);
    writeTimer->setEnabled(true);
    return true;
}

// Closing before the job is written cancels it; while it is written, the window stays.
void frmReadySend::reject() {
    if (writing_) return;
    writeTimer->setEnabled(false);
    QDialog::reject();
}

void frmReadySend::showProgress(int written) {
    // The bar repaints at once on each visible change: move it only when its percentage changes.
    const qint64 total = std::max<qint64>(progressBar->maximum(), 1);
    if (written * 100LL / total != progressBar->value() * 100LL / total) progressBar->setValue(written);
}

// The log rows made by the engine from the selection in one statement. Only where it writes what the row by
// row way writes: names and the address from text, date or number columns (as their text; a yes/no or a
// decimal would read otherwise). -1 when it cannot.
int frmReadySend::writeLogRowsAtOnce(int sendboxNo) {
    db::Connection& c = *engine::AddrConn;
    QHash<QString, db::JetColumn> columns;
    for (const db::JetColumn& col : db::catalog::columns(c, u"ADDRESS"_s)) columns.insert(col.name.toUpper(), col);
    const auto plain = [&](const QString& column) {
        const auto it = columns.constFind(column.toUpper());
        return it != columns.cend() && it->type != db::JetType::YesNo && it->type != db::JetType::Double;
    };
    QStringList parts;
    int widest = 0;  // of the name, in characters; -1 unbounded
    for (const QString& column : nameColumns(c)) {
        if (!plain(column)) return -1;
        parts << u"COALESCE(T.\""_s + column + u"\" || ' ', '')"_s;  // || writes a number or date as its text
        const int w = widestText(columns.value(column.toUpper()));
        widest = widest < 0 || w < 0 ? -1 : widest + w + 1;
    }
    QString address = u"''"_s;
    if (method != u"P"_s) {
        if (!plain(address_type)) return -1;
        address = u"COALESCE(CAST(T.\""_s + address_type + u"\" AS TEXT), '')"_s;
    }
    const basDispatch::TargetSql sql = basDispatch::MakeSendTargetSql(c, cond_no, select_mode, false);
    const QString rows = u"SELECT T.ADDRESS_NO AS NO, "_s + (parts.isEmpty() ? u"''"_s : parts.join(u" || "_s)) +
                         u" AS N, "_s + address + u" AS TA FROM ("_s + sql.sql +
                         u") T WHERE T.ADDRESS_NO IS NOT NULL"_s;
    db::Params params{sendboxNo, QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch())};
    // A name that its columns keep within half the width needs no cut.
    const bool fits = widest >= 0 && widest <= kNameWidth / 2;
    if (!fits) params << u"*[\U00010000-\U0010FFFF]*"_s;
    params << sql.params;
    int written = 0;
    try {
        written = c.execute(u"INSERT INTO SENDLOG ( SENDBOX_NO,ADDRESS_NO,SEND_DATE,TO_NAME,TO_ADDRESS,STATUS,RETRYABLE,"
                            u"DETAIL_CODE,FAX_REQUESTNO ) SELECT ?, NO, ?, "_s +
                                (fits ? u"N"_s : fitNameSql()) + u", TA, '9', '0', '', 0 FROM ("_s + rows + u")"_s,
                            params);
    } catch (const db::Error&) {
        return -1;  // row by row, the failing address is named
    }
    progressBar->setValue(std::min(written, progressBar->maximum()));
    return written;
}

int frmReadySend::writeLogRows(int sendboxNo) {
    db::Connection& c = *engine::AddrConn;
    const QStringList names = nameColumns(c);
    const basDispatch::TargetSql sql = basDispatch::MakeSendTargetSql(c, cond_no, select_mode, false);
    db::Recordset rows = c.query(sql.sql, sql.params);
    const int numberAt = rows.fieldIndex(u"ADDRESS_NO"_s);
    QList<int> nameAt;
    for (const QString& column : names)
        if (const int at = rows.fieldIndex(column); at >= 0) nameAt << at;
    const int addressAt = method == u"P"_s ? -1 : rows.fieldIndex(address_type);

    SecondClock clock;
    QElapsedTimer sinceYield;
    sinceYield.start();
    int written = 0;
    for (; !rows.eof(); rows.moveNext()) {
        // The window repaints as often as a screen can show it; yielding on every row would cost more
        // than the rows themselves.
        if (sinceYield.elapsed() >= kYieldMs) {
            QCoreApplication::processEvents();
            sinceYield.restart();
        }
        const QVariant number = rows.value(numberAt);
        if (number.isNull()) continue;  // an ADDRESS_INFO row without its address
        QString name;
        for (int at : nameAt) {
            const QVariant v = rows.value(at);
            if (!v.isNull()) name += db::valueText(v) + u' ';
        }
        const QString address = addressAt < 0 ? QString() : db::valueText(rows.value(addressAt));
        try {
            basSqlSendlog::InsertSendlog(c, sendboxNo, number.toInt(), clock.now(), fitName(name), address,
                                         u"9"_s, u"0"_s, QString(), 0);
        } catch (const db::Error& e) {
            throw db::Error(u"ADDRESS_NO %1: "_s.arg(number.toInt()) + QString::fromUtf8(e.what()));
        }
        showProgress(++written);
    }
    return written;
}

void frmReadySend::writeJob() {
    writing_ = true;
    try {
        db::Connection& c = *engine::AddrConn;
        // All or nothing: a job is written whole or not at all, its number included.
        db::Transaction t(c);
        const int number = basSqlSendbox::InsertSendbox(c, method, subject, QDateTime::currentDateTime(),
                                                        progressBar->maximum(), 0, content_no, use_content, account_no);
        if (writeLogRowsAtOnce(number) < 0) writeLogRows(number);
        t.commit();
        new_sendbox_no = number;
        writing_ = false;
        accept();
    } catch (const std::exception& e) {
        writing_ = false;
        forms::reportFailure(this, e);
        reject();
    }
}
