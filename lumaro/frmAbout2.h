/*
 * The about window's dialog, exposing its OK button.
 */
#pragma once

#include <QDialog>

class QPushButton;

// The about window.
class frmAbout2 : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout2(QWidget* parent = nullptr);
    QPushButton* okButton;
};
