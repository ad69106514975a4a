#pragma once

#include <QList>
#include <QString>
#include <utility>

class QTemporaryDir;

// The book and letter the merge benchmarks share: ten address fields, two substitution definitions (敬称, a
// text test on 役職; 世代, a number test on 年齢, each with an otherwise branch) and a letter naming each once.
namespace mergebook {

using Values = QList<std::pair<QString, QString>>;  // keyword token, its value for one address

// A book of count addresses in dir; returns its path.
QString make(const QTemporaryDir& dir, int count);
// About 2 KB on 30 lines ending in CR LF, every keyword once.
QString letter();
// Every address's tokens with their values, read beforehand and the definitions decided in C++: the baseline's.
QList<Values> inMemory(const QString& book);
// The baseline's merge: every token replaced over the whole text.
QString replaced(QString text, const Values& values);

}  // namespace mergebook
