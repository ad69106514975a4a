/*
 * Helpers for the grid benchmarks: building a large address book in one transaction, opening and
 * closing the main window along with the program-wide pointers it relies on, timing work, reading
 * resident memory, taking the median of rounds, and waiting for the list view to draw. mainWindow
 * and release form a pair: the first sets program::MainWindow, and the second clears it before
 * destroying the window and then drops program::BaseConn.
 */
#include "bench/BenchBook.h"

#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "lumaro/Captions.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/grid/FlexGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QEvent>
#include <QFile>
#include <QList>

#include <algorithm>
#include <limits>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace benchbook {

QString makeBook(const QTemporaryDir& dir, int count) {
    const QString name = u"bench%1.lmdb"_s.arg(count);
    testing_books::makeBook(dir, name,
                            {testing_books::textField(u"NAME"_s, u"氏名"_s, 40),
                             testing_books::textField(u"KANA"_s, u"フリガナ"_s, 40),
                             testing_books::textField(u"ADDRESS1"_s, u"住所1"_s, 100),
                             testing_books::textField(u"MAIL1"_s, u"メール"_s, 100),
                             testing_books::typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
                             testing_books::typedField(u"DM"_s, u"DM"_s, u"YESNO"_s)});
    const QString path = dir.filePath(name);
    db::Connection c(basCommon::MakeConnectString(path));
    // Made by the engine from a counter: a million addresses in seconds, the same values a loop would write.
    db::Transaction t(c);
    // N yields 1..count, bound to the ? parameter. For count = 3 it writes rows 1 to 3; row 1 gets
    // NAME '山田 太郎1', ADDRESS1 ending in 2-1 (1 % 9 + 1), AGE 21, and DM false since 1 % 2 is not
    // 0.
    const QString numbers = u"WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "_s;
    c.execute(numbers + u"INSERT INTO ADDRESS (ADDRESS_NO, NAME, KANA, ADDRESS1, MAIL1, AGE, DM) "
                        u"SELECT I, '山田 太郎' || I, 'ヤマダ タロウ', '東京都千代田区丸の内' || (I % 9 + 1) || '-1', "
                        u"'user' || I || '@example.jp', 20 + I % 50, I % 2 = 0 FROM N"_s,
              {count});
    // One ADDRESS_INFO row per address, with the same numbers, inserted in the same transaction so
    // that the commit writes both tables together.
    c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) SELECT ADDRESS_NO, FALSE, '2026/12/14' "
              u"FROM ADDRESS ORDER BY ADDRESS_NO"_s);
    t.commit();
    return path;
}

std::unique_ptr<frmMain> mainWindow() {
    captions::installStringTable();
    auto window = std::make_unique<frmMain>();
    // The global is set before Load so that it already points at this window while it loads.
    program::MainWindow = window.get();
    window->Load(QString());
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// Clears the global before the window is destroyed, so it never points at a freed window, and then
// releases the shared connection.
void release(std::unique_ptr<frmMain>& window) {
    program::MainWindow = nullptr;
    window.reset();
    program::BaseConn.reset();
}

double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The second field of /proc/self/statm counts resident pages; it is multiplied by the page size
// and divided by 1 MiB. Reads as 0 when the file cannot be opened or has fewer than two fields.
double residentMiB() {
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Takes a copy, so sorting leaves the caller's vector alone. {4, 1, 3, 2} sorts to 1 2 3 4 and
// gives (2 + 3) / 2 = 2.5; an empty vector gives NaN.
double median(std::vector<double> v) {
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace {

class Paints : public QObject {
public:
    int count = 0;
    // Counts paint events on the watched object and returns false, so each event still reaches the
    // viewport.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

void settle(frmMain& window) {
    // One filter serves every call, so its count keeps growing; settle only compares it before and
    // after.
    static Paints paints;
    QWidget* viewport = window.lvListView->viewport();
    viewport->installEventFilter(&paints);  // once per object: installing again moves it to the front
    const int before = paints.count;
    QCoreApplication::processEvents();
    // When processing the pending events drew nothing, one synchronous repaint stands in for the
    // draw the user waits on.
    if (paints.count == before) viewport->repaint();
}

}  // namespace benchbook
