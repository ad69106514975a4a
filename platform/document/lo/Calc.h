#pragma once

#include <QPair>
#include <QSet>
// Workbooks of the LibreOffice module: hidden Calc documents on the application's soffice, filled in blocks
// of cells and stored with the "MS Excel 97" filter. See platform/document/README.md.

#include "platform/document/Office.h"
#include "platform/document/lo/UnoWorker.h"

#include <atomic>
#include <memory>

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

namespace office::lo {

class LoWorkbook final : public Workbook {
public:
    struct State;  // what it holds of LibreOffice; touched only on the worker

    // On the worker: a new hidden Calc document on `desktop`; NotInstalled when LibreOffice has no Calc.
    static std::shared_ptr<LoWorkbook> create(std::shared_ptr<UnoWorker> worker, std::weak_ptr<Application> app,
                                              const css::uno::Reference<css::frame::XDesktop2>& desktop);
    LoWorkbook(std::shared_ptr<UnoWorker> worker, std::weak_ptr<Application> app, std::shared_ptr<State> state);
    // Nobody else can reach it: a workbook still open is closed (on the worker).
    ~LoWorkbook() override;

    bool isOpen() const override;
    void setSheetName(const QString& name) override;
    void setCells(int row, int column, const std::vector<QVariantList>& rows) override;
    void saveAs(const QString& file) override;
    void close() override;

private:
    static void prepare(State& state, const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document);
    template <class F>
    auto guarded(F task) const;
    void check() const;

    std::shared_ptr<UnoWorker> worker_;
    std::weak_ptr<Application> app_;
    std::shared_ptr<State> state_;
    std::shared_ptr<std::atomic<bool>> open_;
    QSet<QPair<int, int>> longTexts_;  // cells (row, column) holding more text than an .xls cell takes
};

}  // namespace office::lo
