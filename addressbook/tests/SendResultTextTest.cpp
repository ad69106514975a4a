/*
 * Checks the two code-to-text lookups, SendStatusText and SendErrorText, against full tables of
 * expected texts. Every status code must give its text from the status lookup and nothing from the
 * error lookup, and every error code the reverse, so the two code sets never overlap. Codes that
 * are close to known ones but not equal give nothing from either lookup, which shows that a code
 * is matched as exact text, not as a number.
 */
#include "addressbook/SendResultText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One expected pair: the code exactly as passed to the lookup, and the text it must return.
struct Code {
    QString code, text;
};

// Status codes, 32 in all, each of one or two digits.
const Code kStatus[] = {
        {u"0"_s, u"正常終了"_s},
        {u"1"_s, u"ユーザーによる中断"_s},
        {u"3"_s, u"作業メモリ不足"_s},
        {u"5"_s, u"ファイル操作の失敗"_s},
        {u"6"_s, u"モデム設定エラー"_s},
        {u"7"_s, u"アカウントなし"_s},
        {u"9"_s, u"FAXサーバーで送信中"_s},
        {u"20"_s, u"途中異常終了"_s},
        {u"21"_s, u"回線接続失敗"_s},
        {u"24"_s, u"電送シーケンス エラー"_s},
        {u"25"_s, u"電送タイムアウト"_s},
        {u"26"_s, u"トレーニング エラー"_s},
        {u"30"_s, u"モデム無応答"_s},
        {u"31"_s, u"相手が出ない"_s},
        {u"32"_s, u"エラー レスポンス"_s},
        {u"33"_s, u"話し中"_s},
        {u"34"_s, u"回線異常"_s},
        {u"35"_s, u"リダイヤル規制中"_s},
        {u"36"_s, u"DCN 受信"_s},
        {u"37"_s, u"相手先ポーリング未対応"_s},
        {u"38"_s, u"誤り訂正失敗"_s},
        {u"39"_s, u"ポーリング送信対象なし"_s},
        {u"40"_s, u"ソケットの作成失敗"_s},
        {u"41"_s, u"ソケット書き込みタイムアウト"_s},
        {u"42"_s, u"ソケット書き込み失敗"_s},
        {u"50"_s, u"SMTPサーバー接続失敗"_s},
        {u"51"_s, u"コマンドレスポンスタイムアウト"_s},
        {u"52"_s, u"SMTPからのエラーレスポンス"_s},
        {u"60"_s, u"無効なダイヤルアップ"_s},
        {u"61"_s, u"RAS接続に失敗"_s},
        {u"62"_s, u"RAS接続待ちタイムアウト"_s},
        {u"99"_s, u"その他のエラー"_s},
};

// Error codes, 33 in all, each of five digits.
const Code kErrors[] = {
        {u"10042"_s, u"指定されたソケットオプションをサポートしていません"_s},
        {u"10048"_s, u"アドレスはすでに使用中です"_s},
        {u"10049"_s, u"要求されたアドレスを割り当てることができません"_s},
        {u"10050"_s, u"ネットワークがダウンしています"_s},
        {u"10051"_s, u"ネットワークに到達できません"_s},
        {u"10052"_s, u"操作中に､Keep -Alive動作により障害が発見されたため､コネクションが切断されました"_s},
        {u"10053"_s, u"データ転送がタイムアウトになったか､プロトコルエラーが発生した可能性があります"_s},
        {u"10054"_s, u"相手側によってコネクションがリセットされました"_s},
        {u"10055"_s, u"利用可能なバッファスペースがありません"_s},
        {u"10057"_s, u"ソケットが連結されていません"_s},
        {u"10060"_s, u"接続相手がタイムアウトの時間内に応答を返さないために接続処理に失敗したか、接続しているホストが応答に失敗したために、確立しているコネクションが切断されました"_s},
        {u"10061"_s, u"接続が拒否されました"_s},
        {u"10093"_s, u"ネットワークインタフェースを初期化することができません"_s},
        {u"11001"_s, u"ホストが見つかりません"_s},
        {u"11002"_s, u"認証を行うサーバーから応答がありません"_s},
        {u"11003"_s, u"回復できないエラーです"_s},
        {u"11004"_s, u"要求された形式のデータレコードはありません"_s},
        {u"11100"_s, u"予期しない一般的なエラーです"_s},
        {u"11101"_s, u"予期しないプロトコルエラーです"_s},
        {u"11102"_s, u"ローカルのファイルストレージにアクセスするエラーです"_s},
        {u"11103"_s, u"Abortメソッドを呼び出しました"_s},
        {u"12011"_s, u"他のメソッドがユーザースレッドをブロッキングしています"_s},
        {u"12012"_s, u"サーバー認証に失敗しました"_s},
        {u"12013"_s, u"MIBファイルをコンパイルできませんでした"_s},
        {u"12014"_s, u"コネクションはすでに確立しています"_s},
        {u"12015"_s, u"サーバーはクエリーを解釈できませんでした"_s},
        {u"12016"_s, u"サーバーでエラーが発生しました"_s},
        {u"12017"_s, u"クエリーの中で使用されている名前が存在しません"_s},
        {u"12018"_s, u"サーバーは要求したタイプのクエリーをサポートしていません"_s},
        {u"12019"_s, u"サーバーが指定した操作の実行に失敗しました"_s},
        {u"12020"_s, u"証明書の生成中にエラーが発生しました"_s},
        {u"12021"_s, u"メールアドレスの指定が正しくありません"_s},
        {u"12022"_s, u"このマシンではセキュリティ付きの通信を利用できません"_s},
};

TEST(SendResultText, EveryStatusCode) {
    for (const Code& c : kStatus) {
        EXPECT_EQ(basCommon::SendStatusText(c.code), c.text) << c.code.toStdString();
        // Comparing with QString() also passes for an empty result, since a null and an empty
        // QString compare equal.
        EXPECT_EQ(basCommon::SendErrorText(c.code), QString()) << c.code.toStdString();
    }
}

TEST(SendResultText, EveryErrorCode) {
    for (const Code& c : kErrors) {
        EXPECT_EQ(basCommon::SendErrorText(c.code), c.text) << c.code.toStdString();
        EXPECT_EQ(basCommon::SendStatusText(c.code), QString()) << c.code.toStdString();
    }
}

TEST(SendResultText, OnlyExactCodes) {
    // "05", " 5" and "5 " all fail although "5" is a status code, so there is no trimming and no
    // numeric parse. "10043" and "100" sit next to known codes.
    const QString unknown[] = {u"2"_s, u"05"_s, u" 5"_s, u"5 "_s, u""_s, u"10043"_s, u"100"_s, u"-1"_s};
    for (const QString& code : unknown) {
        EXPECT_EQ(basCommon::SendStatusText(code), QString()) << code.toStdString();
        EXPECT_EQ(basCommon::SendErrorText(code), QString()) << code.toStdString();
    }
    // The punctuation is part of the texts.
    EXPECT_TRUE(basCommon::SendErrorText(u"10052"_s).contains(u"､"_s));
    EXPECT_TRUE(basCommon::SendErrorText(u"10060"_s).contains(u"、"_s));
    // The space inside this text is part of it.
    EXPECT_EQ(basCommon::SendStatusText(u"36"_s), u"DCN 受信"_s);
}

}  // namespace
