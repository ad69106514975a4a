/*
 * Checks three things. A fax job's state and status text must map to the same finished flag,
 * normal flag and detail code through both jobOutcome and requestState. resultText must build a
 * comma-separated result that resultItem reads back. HylaFaxClient::quoted must escape quotes and
 * backslashes and drop line breaks.
 */
#include "platform/fax/FaxProgram.h"
#include "platform/fax/HylaFaxClient.h"
#include "platform/fax/HylaFaxOutcome.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The one table from a job's state and status to a result, as the polling and a later look-up read it.
TEST(HylaFaxOutcome, StatesAndStatusTextsBecomeDetailCodes) {
    // Each row holds the server's state and status, whether the job is finished, whether it ended
    // normally, and the expected detail code. Unfinished rows carry an empty code that is never
    // compared.
    const struct {
        QString state, status;
        bool finished, normal;
        QString code;
    } cases[] = {
        {u"DONE"_s, u""_s, true, true, u"0"_s},
        {u"FAILED"_s, u"Job aborted by request"_s, true, false, u"1"_s},
        {u"FAILED"_s, u"Busy signal detected; too many attempts to dial"_s, true, false, u"33"_s},
        {u"FAILED"_s, u"No carrier detected; too many attempts to dial"_s, true, false, u"21"_s},
        {u"FAILED"_s, u"No answer from remote; too many attempts to dial"_s, true, false, u"31"_s},
        {u"FAILED"_s, u"No local dialtone; too many attempts to dial"_s, true, false, u"34"_s},
        {u"FAILED"_s, u"Kill time expired"_s, true, false, u"25"_s},
        {u"FAILED"_s, u"Could not reopen converted document to verify format"_s, true, false, u"5"_s},
        {u"FAILED"_s, u"Invalid dialing command; too many attempts to dial"_s, true, false, u"99"_s},
        {u"FAILED"_s, u""_s, true, false, u"99"_s},
        {u"READY"_s, u""_s, false, false, u""_s},
        {u"SUSPENDED"_s, u""_s, false, false, u""_s},
        {u"ACTIVE"_s, u"Dialing"_s, false, false, u""_s},
        {u"SLEEPING"_s, u"Busy signal detected"_s, false, false, u""_s},
        {u"PENDING"_s, u""_s, false, false, u""_s},
        {u"BLOCKED"_s, u""_s, false, false, u""_s},
        {u"SOMETHINGNEW"_s, u""_s, false, false, u""_s},
    };
    for (const auto& c : cases) {
        // Names the failing row in the test output, for example "FAILED Kill time expired".
        SCOPED_TRACE(QString(c.state + u" "_s + c.status).toStdString());
        const auto outcome = fax::jobOutcome(c.state, c.status);
        // A fatal failure here returns from the whole test, so the rows after it go unchecked.
        ASSERT_EQ(outcome.has_value(), c.finished);
        // Asked after later, a job not finished is still the server's.
        const fax::RequestState asked = fax::requestState(c.state, c.status);
        EXPECT_EQ(asked.kind, c.finished ? fax::RequestState::Kind::Finished : fax::RequestState::Kind::Held);
        // An unfinished job has no outcome, so only its Held kind above is compared.
        if (!outcome) continue;
        EXPECT_EQ(outcome->normal, c.normal);
        EXPECT_EQ(outcome->code, c.code);
        EXPECT_EQ(asked.normal, c.normal);
        EXPECT_EQ(asked.code, c.code);
    }
}

// 70000 is above 65535, so it shows the number survives the round trip without being cut to 16
// bits; items are counted from 1.
TEST(FaxResultText, ItemsAndNumbersAbove16Bits) {
    const QString text = fax::resultText(70000, false, u"33"_s);
    EXPECT_EQ(text, u"70000,ERROR,33"_s);
    EXPECT_EQ(fax::resultItem(text, 1).toInt(), 70000);
    EXPECT_EQ(fax::resultItem(text, 2), u"ERROR"_s);
    EXPECT_EQ(fax::resultItem(text, 3), u"33"_s);
    EXPECT_EQ(fax::resultItem(text, 4), QString());
    // Asking for an item past the last one, here the third of two, gives a null string.
    EXPECT_EQ(fax::resultItem(u"5,NORMAL"_s, 3), QString());
}

TEST(HylaFaxClient, QuotedValuesCarryNoLineBreaks) {
    EXPECT_EQ(fax::HylaFaxClient::quoted(u"山田 太郎 様"_s), u"\"山田 太郎 様\""_s);
    // Inside the surrounding quotes, a quote becomes backslash-quote and a backslash becomes two
    // backslashes.
    EXPECT_EQ(fax::HylaFaxClient::quoted(u"a\"b\\c"_s), u"\"a\\\"b\\\\c\""_s);
    // A line break in data would start a protocol command of its own.
    EXPECT_EQ(fax::HylaFaxClient::quoted(u"x\r\nJKILL\n\ty"_s), u"\"xJKILLy\""_s);
}
