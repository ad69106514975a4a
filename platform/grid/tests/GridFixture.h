#pragma once

#include "platform/grid/FlexGrid.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace gridtest {

// Generated rows that note what the grid asks for and what it stores.
class FakeSource : public grid::DataSource {
public:
    int rows = 0;
    QStringList names{u"氏名"_s, u"住所"_s, u"送付"_s};
    bool refuse = false;  // setValue fails, as a read-only query would
    // Calls that throw, as a damaged file does: reading these rows, counting, storing.
    std::set<int> badRows;
    bool badCount = false;
    bool badWrite = false;
    QHash<QPair<int, int>, QVariant> values;  // overrides of the generated "r<row>c<col>"
    mutable std::set<int> rowsAsked;
    struct Write {
        int row;
        int column;
        QVariant value;
    };
    QList<Write> writes;
    int refreshes = 0;

    int rowCount() const override {
        if (badCount) throw std::runtime_error("count failed");
        return rows;
    }
    int columnCount() const override { return static_cast<int>(names.size()); }
    QString columnName(int column) const override { return names.value(column); }
    QVariant value(int row, int column) const override {
        rowsAsked.insert(row);
        if (badRows.count(row) != 0) throw std::runtime_error("row " + std::to_string(row) + " damaged");
        const auto found = values.constFind({row, column});
        if (found != values.constEnd()) return *found;
        return QString(u'r' + QString::number(row) + u'c' + QString::number(column));
    }
    bool setValue(int row, int column, const QVariant& value) override {
        writes.append({row, column, value});
        if (badWrite) throw std::runtime_error("write failed");
        if (refuse) return false;
        values.insert({row, column}, value);
        return true;
    }
    void refresh() override { ++refreshes; }
};

// Every handler of a grid, written down in the order they come: "cellChanged 1,2".
struct Recorder {
    QStringList log;

    explicit Recorder(grid::FlexGrid& g) {
        auto two = [this](const char* name) {
            return [this, name](int a, int b) { note(name, a, b); };
        };
        g.afterUserResize = [this](int col) { log.append(u"afterUserResize "_s + QString::number(col)); };
        g.beforeSort = [this](int col, bool*) { log.append(u"beforeSort "_s + QString::number(col)); };
        g.selChange = [this] { log.append(u"selChange"_s); };
        g.click = two("click");
        g.dblClick = two("dblClick");
        g.beforeEdit = [this](int r, int c, bool*) { note("beforeEdit", r, c); };
        g.validateEdit = [this](int r, int c, const QString& text, bool*) {
            note("validateEdit", r, c);
            log.last() += u' ' + text;
        };
        g.afterEdit = two("afterEdit");
        g.startEdit = two("startEdit");
        g.changeEdit = [this] { log.append(u"changeEdit"_s); };
        g.cellChanged = two("cellChanged");
    }

    void note(const char* name, int a, int b) {
        log.append(QString(QString::fromLatin1(name) + u' ' + QString::number(a) + u',' + QString::number(b)));
    }

    QStringList take() { return std::exchange(log, {}); }
    QStringList only(const QString& prefix) const {
        QStringList out;
        for (const QString& line : log)
            if (line.startsWith(prefix)) out.append(line);
        return out;
    }
};

// All cells as "a,b,c|d,e,f", rows by index and columns by position.
inline QString cells(const grid::FlexGrid& g) {
    QStringList rows;
    for (int r = 0; r < g.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g.cols(); ++c) row.append(g.textMatrix(r, c));
        rows.append(row.join(u','));
    }
    return rows.join(u'|');
}

inline QStringList keys(const grid::FlexGrid& g) {
    QStringList out;
    for (int c = 0; c < g.cols(); ++c) out.append(g.colKey(c));
    return out;
}

inline QModelIndex indexAt(const grid::FlexGrid& g, int row, int col) {
    return g.model()->index(row, g.horizontalHeader()->logicalIndex(col));
}

inline QPoint centre(const grid::FlexGrid& g, int row, int col) { return g.visualRect(indexAt(g, row, col)).center(); }

// Where the style draws a cell's tick box, as the delegate measures it for a click.
inline QPoint tickBox(const grid::FlexGrid& g, int row, int col) {
    QStyleOptionViewItem option;
    option.initFrom(g.viewport());
    option.rect = g.visualRect(indexAt(g, row, col));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = indexAt(g, row, col).data().toString();
    return g.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &g).center();
}

// A double-click as the user makes it: QTest's alone lacks the press before, which the view wants.
inline void doubleClick(QWidget* w, QPoint at) {
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// Typed text, Japanese too (QTest's own key clicks take ASCII only).
inline void type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, key, QString(ch), Qt::NoModifier);
    }
}

inline void showGrid(grid::FlexGrid& g) {
    g.resize(520, 320);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
}

}  // namespace gridtest
