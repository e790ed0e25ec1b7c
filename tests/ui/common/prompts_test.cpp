// The objects through which a screen's C++ side waits for the user: confirmation, sheet, and the
// transient message's timing.
#include "ui/common/confirmation_prompt.h"
#include "ui/common/date_cursor.h"
#include "ui/common/sheet_request.h"
#include "ui/common/transient_messages.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace noonstride {
namespace {

// Holds a prompt task's result once the task has completed; it stays empty until the user answers.
template<typename T> struct Answer
{
    std::optional<T> value;
};

// QCoro tasks start at once, so the prompt is already open when keep returns. The tests read the
// value right after answer() or finish(), so the awaited task resumes within that call. `answer`
// must outlive the task.
template<typename T> QCoro::Task<> keep(QCoro::Task<T> task, Answer<T> &answer)
{
    answer.value = co_await task;
}

// Runs once for each answer. The first answer closes the prompt and fixes the value.
TEST(ConfirmationPrompt, GivesTheAnswerOfTheDialog)
{
    for (const bool confirmed : {true, false}) {
        ConfirmationPrompt prompt;
        Answer<bool> answer;
        keep(prompt.ask(QStringLiteral("削除しますか？"), QStringLiteral("元に戻せません。")), answer);
        EXPECT_TRUE(prompt.isOpen());
        EXPECT_EQ(prompt.title(), QStringLiteral("削除しますか？"));
        EXPECT_EQ(prompt.message(), QStringLiteral("元に戻せません。"));
        EXPECT_FALSE(answer.value.has_value());

        prompt.answer(confirmed);
        EXPECT_FALSE(prompt.isOpen());
        EXPECT_EQ(answer.value, confirmed);
        // A late second answer (the dialog closing after its button) changes nothing.
        prompt.answer(!confirmed);
        EXPECT_EQ(answer.value, confirmed);
    }
}

// Asking while a question is still open resolves the earlier one as false and shows the new title.
// The later answer goes only to the second question.
TEST(ConfirmationPrompt, ANewQuestionCancelsTheOneStillOpen)
{
    ConfirmationPrompt prompt;
    Answer<bool> first;
    Answer<bool> second;
    keep(prompt.ask(QStringLiteral("first"), QString()), first);
    keep(prompt.ask(QStringLiteral("second"), QString()), second);
    EXPECT_EQ(first.value, false);
    EXPECT_EQ(prompt.title(), QStringLiteral("second"));
    prompt.answer(true);
    EXPECT_EQ(second.value, true);
}

// Opening emits changed exactly once and keeps the arguments map as given. After finish the sheet
// can open again, and finish(false) reports a dismissal.
TEST(SheetRequest, OpensWithItsArgumentsAndGivesTheResult)
{
    SheetRequest request;
    QSignalSpy changes(&request, &SheetRequest::changed);
    Answer<bool> saved;
    keep(request.open({{QStringLiteral("recordId"), QStringLiteral("r-1")}}), saved);
    EXPECT_TRUE(request.isOpen());
    EXPECT_EQ(request.arguments().value(QStringLiteral("recordId")).toString(), QStringLiteral("r-1"));
    EXPECT_EQ(changes.count(), 1);

    request.finish(true);
    EXPECT_EQ(saved.value, true);
    EXPECT_FALSE(request.isOpen());

    Answer<bool> dismissed;
    keep(request.open({}), dismissed);
    request.finish(false);
    EXPECT_EQ(dismissed.value, false);
}

// The default time is 4000 ms. If the second show kept the first one's timer, about 3000 ms would
// remain after the 1000 ms wait, not more than 3500.
TEST(TransientMessages, ANewerMessageReplacesTheShownOneAndStartsItsOwnTime)
{
    TransientMessages messages;
    EXPECT_EQ(messages.durationMs(), 4000);
    messages.show(QStringLiteral("first"));
    QTest::qWait(1000);
    messages.show(QStringLiteral("second"));
    EXPECT_EQ(messages.text(), QStringLiteral("second"));
    // The second message has its whole time before it, not what was left of the first one's.
    EXPECT_GT(messages.remainingMs(), 3500);
}

// With a 50 ms time, qWaitFor spins the event loop so the hide timer can fire. changed is counted
// twice: once when the message shows and once when it hides.
TEST(TransientMessages, GoesAwayWhenItsTimeIsOver)
{
    TransientMessages messages;
    messages.setDurationMs(50);
    QSignalSpy changes(&messages, &TransientMessages::changed);
    messages.show(QStringLiteral("保存しました。"));
    EXPECT_TRUE(messages.isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isShown(); }, 5000));
    EXPECT_TRUE(messages.text().isEmpty());
    EXPECT_EQ(changes.count(), 2);
    // An empty text shows nothing.
    messages.show(QString());
    EXPECT_FALSE(messages.isShown());
}

TEST(DateCursor, KeepsTheSelectionBetweenTheFirstAndTheLastDate)
{
    DateCursor cursor;
    const QDate first(2020, 1, 1);
    const QDate last(2100, 1, 1);

    // A reset clamps the wanted date into the range: 2019-12-31 becomes 2020-01-01. Moving a day
    // back or selecting before the first date leaves the selection there.
    cursor.reset(first, last, QDate(2019, 12, 31));
    EXPECT_EQ(cursor.selectedDate(), first);
    EXPECT_FALSE(cursor.canShowPreviousMonth());
    EXPECT_TRUE(cursor.canShowNextMonth());
    cursor.moveDays(-1);
    EXPECT_EQ(cursor.selectedDate(), first);
    cursor.select(2019, 12, 31);
    EXPECT_EQ(cursor.selectedDate(), first);
    EXPECT_FALSE(cursor.isSelectable(2019, 12, 31));
    // February 30 is not a real date, so it cannot be selected.
    EXPECT_FALSE(cursor.isSelectable(2021, 2, 30));

    cursor.reset(first, last, QDate(2099, 12, 31));
    // Seven days from 2099-12-31 clamps to the last date, 2100-01-01, and the shown month follows
    // the selection into January 2100.
    cursor.moveDays(7);
    EXPECT_EQ(cursor.selectedDate(), last);
    EXPECT_EQ(cursor.shownMonthTitle(), QStringLiteral("2100年1月"));
    EXPECT_FALSE(cursor.canShowNextMonth());

    cursor.reset(first, last, QDate(2025, 1, 31));
    // One month from January 31 lands on the last day of February 2025 (the 28th), not in March.
    // Seven days back from there gives the 21st.
    cursor.moveMonths(1);
    EXPECT_EQ(cursor.selectedDate(), QDate(2025, 2, 28));
    EXPECT_EQ(cursor.selectedDateText(), QStringLiteral("2025/2/28"));
    cursor.moveDays(-7);
    EXPECT_EQ(cursor.selectedDate(), QDate(2025, 2, 21));

    // Paging shows another month but keeps the selected day.
    cursor.showPreviousMonth();
    cursor.showPreviousMonth();
    // Two pages back from February 2025 show December 2024.
    EXPECT_EQ(cursor.shownYear(), 2024);
    EXPECT_EQ(cursor.shownMonth(), 12);
    EXPECT_EQ(cursor.selectedDate(), QDate(2025, 2, 21));
}

} // namespace
} // namespace noonstride
