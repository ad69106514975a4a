#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class cond;
namespace grid {
class FlexGrid;
}

// The text condition editor: the compared texts of one text or memo field of the set, each with its
// method. Everything it does runs in one transaction on the condition set window's connection, begun
// when the window is made and committed only by an accepted OK.
class text_cond : public QDialog {
    Q_OBJECT
public:
    explicit text_cond(cond& owner);  // the load step; throws db::Error when no transaction can begin
    ~text_cond() override;

    bool committed = false;
    QString field_id;  // the field edited, given by the dispatch

    // Appends a grid row of the set and field; an entry row has no value and no method.
    void addRow(int sno, const QString& value = QString(), const QString& method = QString());
    // The drop-down list of the method column, the hidden columns and the widths.
    void setColumns();

    void fg_Click();
    void Command1_Click();  // OK
    void Command3_Click();  // 削除

    QLabel* Label1;
    grid::FlexGrid* fg;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

protected:
    void done(int result) override;  // the unload step
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isComplete(int row) const;
    void keepEntryRow();
    void setWidths();
    void rollback();
    bool commit();

    cond& owner_;
    bool inTransaction_ = false;
};
