#pragma once

#include "TableBuilder.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

// Test books made by the project's own builder, in a temporary folder.
namespace testing_books {

FieldGridRow textField(const QString& id, const QString& name, int size);
FieldGridRow typedField(const QString& id, const QString& name, const QString& typeLabel);

// A handful of fields of every type: NAME1 NAME2 (text), MAIL1, BIRTH (date), AGE (number), DM (yes/no), NOTE (memo).
QList<FieldGridRow> sampleFields();

// Builds a new book at dir/name with the given fields; throws std::runtime_error on failure.
// Returns its connection string.
QString makeBook(const QTemporaryDir& dir, const QString& name, const QList<FieldGridRow>& fields = sampleFields());

}  // namespace testing_books
