#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

// One candidate address shown whole: a row per field, its name and its value.
class Detail : public QDialog {
    Q_OBJECT
public:
    explicit Detail(QWidget* parent = nullptr);

    // Replaces the rows: names[i] with values[i].
    void showFields(const QStringList& names, const QStringList& values);

    QTableWidget* fieldList;
    QPushButton* closeButton;
};
