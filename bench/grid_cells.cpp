// The unbound grid's cells (platform/grid/CellModel) at 100,000 rows of 6 columns (or the rows given): a row
// inserted and removed in the middle, and the row count grown and cut by one, each call timed, beside the
// same calls on the layout the cells had before the flat list, a list of cells per row.
#include "bench/TimeLimit.h"
#include "platform/grid/CellModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumns = 6;
constexpr int kCalls = 200;  // per step and round, timed together
constexpr int kRounds = 5;
constexpr double kGoalRatio = 1.5;  // within this of a list per row, or under kGoalMicros a call
constexpr double kGoalMicros = 2.0;

QStringList rowTexts(int row) {
    QStringList texts;
    for (int c = 0; c < kColumns; ++c) texts << u"r%1c%2"_s.arg(row).arg(c);
    return texts;
}

// The baseline: a list of rows, each a list of its cells, as the grid kept them before.
struct OldCell {
    QString text;
    bool checkable = false;
    bool checked = false;
};
class RowLists {
public:
    explicit RowLists(int rows) {
        for (int r = 0; r < rows; ++r) insert(r, rowTexts(r));
    }
    void insert(int row, const QStringList& texts) {
        QList<OldCell> cells(kColumns);
        for (int c = 0; c < kColumns && c < texts.size(); ++c) cells[c].text = texts.at(c);
        rows_.insert(row, std::move(cells));
    }
    void remove(int row) { rows_.remove(row); }
    void setRowCount(int n) {
        const int count = static_cast<int>(rows_.size());
        if (n > count)
            rows_.insert(count, n - count, QList<OldCell>(kColumns));
        else if (n < count)
            rows_.remove(n, count - n);
    }
    int rows() const { return static_cast<int>(rows_.size()); }

private:
    QList<QList<OldCell>> rows_;
};

std::unique_ptr<grid::CellModel> filledModel(int rows) {
    auto model = std::make_unique<grid::CellModel>(nullptr, std::make_shared<grid::Columns>());
    model->appendColumns(kColumns);
    model->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QStringList texts = rowTexts(r);
        for (int c = 0; c < kColumns; ++c) model->setText(r, c, texts[c]);
    }
    return model;
}

// Microseconds a call, of kCalls calls.
template <typename Call>
double perCall(Call call) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kCalls; ++i) call(i);
    return static_cast<double>(t.nsecsElapsed()) / 1000.0 / kCalls;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Step {
    const char* what;
    std::vector<double> ours{}, before{};
};

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_grid_cells", 120);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    if (rows < 2) {
        std::fprintf(stderr, "usage: lm_bench_grid_cells [rows >= 2]\n");
        return 2;
    }
    std::unique_ptr<grid::CellModel> model = filledModel(rows);
    RowLists lists(rows);
    const QStringList texts = rowTexts(-1);
    const int middle = rows / 2;

    Step insert{"insert a row in the middle"}, remove{"remove a row in the middle"};
    Step grow{"setRowCount one more"}, cut{"setRowCount one fewer"};
    for (int round = 0; round < kRounds; ++round) {
        // Rounds alternate which side goes first.
        const auto ours = [&] {
            insert.ours.push_back(perCall([&](int) { model->insertRow(middle, texts); }));
            remove.ours.push_back(perCall([&](int) { model->removeRow(middle); }));
            grow.ours.push_back(perCall([&](int) {
                model->setRowCount(rows + 1);
                model->setRowCount(rows);
            }) / 2);
            cut.ours.push_back(perCall([&](int) {
                model->setRowCount(rows - 1);
                model->setRowCount(rows);
            }) / 2);
        };
        const auto before = [&] {
            insert.before.push_back(perCall([&](int) { lists.insert(middle, texts); }));
            remove.before.push_back(perCall([&](int) { lists.remove(middle); }));
            grow.before.push_back(perCall([&](int) {
                lists.setRowCount(rows + 1);
                lists.setRowCount(rows);
            }) / 2);
            cut.before.push_back(perCall([&](int) {
                lists.setRowCount(rows - 1);
                lists.setRowCount(rows);
            }) / 2);
        };
        if (round % 2) {
            before();
            ours();
        } else {
            ours();
            before();
        }
    }
    // Every row inserted went again; the last row, cut and grown, is empty.
    const bool right = model->rowCount() == rows && lists.rows() == rows && model->text(middle, 0) == rowTexts(middle)[0] &&
                       model->text(rows - 2, kColumns - 1) == rowTexts(rows - 2).last() &&
                       model->text(rows - 1, 0).isEmpty();

    std::printf("%d rows of %d columns, %d calls a step, median of %d rounds (a grow and a cut timed in pairs, "
                "half each)\n",
                rows, kColumns, kCalls, kRounds);
    bool allMet = true;
    for (const Step* s : {&insert, &remove, &grow, &cut}) {
        const double ours = median(s->ours), before = median(s->before);
        const bool met = ours <= kGoalMicros || ours / before <= kGoalRatio;
        allMet = allMet && met;
        std::printf("%-30s cells %8.3f us  a list per row %8.3f us  ratio %5.2f  %s\n", s->what, ours, before,
                    ours / before, met ? "goal met" : "GOAL MISSED");
    }
    std::printf("goal: each call within %.1fx of a list per row, or under %.1f us\n", kGoalRatio, kGoalMicros);
    if (!right) {
        std::printf("WRONG RESULT: the rows are not what they were\n");
        return 1;
    }
    if (!allMet) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}
