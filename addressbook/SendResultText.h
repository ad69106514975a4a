#pragma once

#include <QString>

namespace basCommon {

// The Japanese text of a send result code 0..99 (SENDLOG.DETAIL_CODE); "" for any other text.
QString SendStatusText(const QString& code);
// The Japanese text of a mail or socket error number 10042..12022; "" for any other text.
QString SendErrorText(const QString& code);

}  // namespace basCommon
