/*
 * Rejects a sender address that mime::isAddrSpec refuses, throwing BadAddress with the address
 * simplified so that line breaks in it become blanks.
 */
#include "platform/mail/SenderAddress.h"

#include "platform/mail/MailError.h"
#include "platform/mail/Mime.h"

using namespace Qt::StringLiterals;

namespace mail {

void checkSenderAddress(const QString& address) {
    if (mime::isAddrSpec(address)) return;
    throw Error(errors::BadAddress,
                u"送信者アドレスが正しくありません。メールアドレスを一つだけ、name@example.jp の形で入力してください: %1"_s
                    .arg(address.simplified()),
                false);
}

}  // namespace mail
