#pragma once

#include "platform/grid/DataSource.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace db {
class Connection;
}

// The rows of the preview's address list: the whole result of the caller's statement, read once at load.
class AddressRows : public grid::DataSource {
public:
    // Runs the statement; throws db::Error.
    void read(db::Connection& c, const QString& sql);

    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int columnCount() const override { return static_cast<int>(columns_.size()); }
    QString columnName(int column) const override { return columns_.value(column); }
    // A yes/no value comes as はい or いいえ.
    QVariant value(int row, int column) const override;
    bool setValue(int, int, const QVariant&) override { return false; }  // the preview only reads
    void refresh() override {}

private:
    QStringList columns_;
    QList<QVariantList> rows_;
};
