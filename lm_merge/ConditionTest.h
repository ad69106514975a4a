#pragma once

#include <QString>
#include <stdexcept>

struct ReplaceCond;

// How numbers are compared: the send rounds the value and the bounds to 32-bit whole numbers (half to
// even), the mail preview compares them as they are.
enum class NumberRule { WholeNumbers, Decimals };

// A value or bound that cannot be read as the row's kind (a date, a number, a yes/no, a number beyond
// the 32-bit range when rounded).
class ConditionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Whether one condition row holds for a field value (its text as the merge reads it). Throws
// ConditionError when a value cannot be converted.
bool conditionHolds(const ReplaceCond& row, const QString& value, NumberRule rule);
