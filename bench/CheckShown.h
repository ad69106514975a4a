#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Check_data;

namespace benchcheck {

// The data check on one source, as its source window's check button shows it (in a transfer session of
// its own, dialogs and message boxes scripted); script acts on the window once it is shown. Returns the
// texts of the message boxes shown.
QStringList showCheck(const QString& path, const std::function<void(Check_data*)>& script);

}  // namespace benchcheck
