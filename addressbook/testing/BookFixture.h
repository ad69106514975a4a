#pragma once

#include "addressbook/TableBuilder.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

namespace db {
class Connection;
}

// Test books made by the project's own builder, in a temporary folder.
namespace testing_books {

FieldGridRow textField(const QString& id, const QString& name, int size);
FieldGridRow typedField(const QString& id, const QString& name, const QString& typeLabel);

// A handful of fields of every type: NAME1 NAME2 (text), MAIL1, BIRTH (date), AGE (number), DM (yes/no), NOTE (memo).
QList<FieldGridRow> sampleFields();

// Adds one SELECT_COND row; values in column order from S_METHOD: S_METHOD, S_VAL, D_F_METHOD, D_F_VAL,
// D_T_METHOD, D_T_VAL, N_F_METHOD, N_F_VAL, N_T_METHOD, N_T_VAL, B_VAL (missing ones Null).
void addCondition(db::Connection& c, int set, int sno, const QString& field, const QString& type,
                  const QVariantList& values = {});

// Builds a new book at dir/name with the given fields; throws std::runtime_error on failure.
// Returns its connection string.
QString makeBook(const QTemporaryDir& dir, const QString& name, const QList<FieldGridRow>& fields = sampleFields());

}  // namespace testing_books
