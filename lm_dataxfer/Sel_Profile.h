#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;

namespace xfer {
struct TransferSession;
}

// The profile window, first of every transfer: the profiles of the transfer's kind, with add, alter,
// delete, run and close. Add and alter go on through the profile name window, run straight to the
// mapping screen.
class Sel_Profile : public QDialog {
    Q_OBJECT
public:
    explicit Sel_Profile(xfer::TransferSession& session);

    // Lists the profiles of the transfer's kind, none chosen.
    void populate_profile();
    // Export: the chosen profile's stored mapping onto the mapping grid.
    void populate_mapping_table();

    // The toolbar's commands by key: "add", "alter", "remove", "run", "close" (others do nothing).
    void toolbarClick(const QString& key);
    QAction* toolButton(const QString& key) const;
    QComboBox* profileList() const { return profileList_; }

public Q_SLOTS:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onAdd();
    void onAlter();
    void onDelete();
    void onRun();
    void onClose();
    void onSelectionChange();
    void applyActivationRule();
    void enableProfileCommands(bool on);
    void showProfileName(bool adding);
    void message(const QString& text);

    xfer::TransferSession& session_;
    QLabel* profileLabel_;
    QComboBox* profileList_;
    QToolBar* toolBar_;
};
