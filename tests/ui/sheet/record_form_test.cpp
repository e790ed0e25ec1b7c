// The record sheet's form object over a controller on the in-memory store: how each way of opening it
// starts, the live status, saving (and failing to save), and the visit-time pickers.
#include "controller_harness.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"
#include "ui/sheet/record_form.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// Shared by the tests below. Its coordinates lie about 148 m from officeBase(), which gives the
// straight-line texts the tests expect.
const Place curry = place(QStringLiteral("mock-3"), QStringLiteral("Stride Curry Express"), 35.6888, 139.6905,
                          {.provider = QStringLiteral("mock"),
                           .address = QStringLiteral("東京都新宿区西新宿3-1-5"),
                           .floorLabel = QStringLiteral("1F"),
                           .floorNumber = 1,
                           .category = QStringLiteral("Curry")});

// Each test drives a RecordForm over the harness's controller and in-memory store. Tests read
// results back through data.storedRecords(), data.storedPlaces() and the store's write log.
class RecordFormTest : public ::testing::Test
{
protected:
    // A form opened with these arguments over the controller, at a pinned time.
    std::unique_ptr<RecordForm> open(const std::optional<Place> &place,
                                     const std::optional<QString> &recordId = {})
    {
        auto form = std::make_unique<RecordForm>();
        // The lambda reads data.nowMicros at each call, so a test that changes data.nowMicros
        // before opening a form changes the form's now.
        form->setClock([this] { return data.nowMicros; });
        form->setController(&data.controller);
        QVariantMap arguments;
        // Arguments mirror how the sheet is opened: a "place" entry (as a variant map) for a
        // candidate or edit, plus "recordId" for edit; neither means by hand.
        if (place)
            arguments.insert(QStringLiteral("place"), placeToVariantMap(*place));
        if (recordId)
            arguments.insert(QStringLiteral("recordId"), *recordId);
        form->setArguments(arguments);
        // Clock, controller and arguments are all set before start(), the order every form here is
        // opened in.
        form->start();
        return form;
    }

    // Fills the name and both coordinates; with typed-in defaults such as the time limit "60",
    // these make a by-hand form savable.
    void fillByHand(RecordForm &form)
    {
        form.setName(QStringLiteral("麺屋 翔"));
        form.setLatitude(QStringLiteral("35.6965"));
        form.setLongitude(QStringLiteral("139.6950"));
    }

    ControllerHarness data;
};

TEST_F(RecordFormTest, EachWayOfOpeningStartsAsItShould)
{
    // One record r-1 with a stored route of 523.4 m lets the edit case show the record's route
    // instead of the estimate.
    data.loadWith(officeBase(), {curry},
                  {storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), curry,
                                {.routeDistanceMeters = 523.4})});
    const struct
    {
        const char *name;
        std::optional<Place> place;
        std::optional<QString> recordId;
        QString title;
        bool placeDetailsOpen;
        bool visitDetailsOpen;
        QString button;
        QStringList missing;
        QString straightLine;
        QString routeDistance;
    } cases[] = {
        {"by hand",
         std::nullopt,
         std::nullopt,
         QStringLiteral("手入力で記録"),
         true,
         false,
         QStringLiteral("保存する"),
         {QStringLiteral("店舗名"), QStringLiteral("位置")},
         QStringLiteral("-"),
         QString()},
        {"from a candidate",
         curry,
         std::nullopt,
         QStringLiteral("候補から記録"),
         false,
         false,
         QStringLiteral("保存する"),
         {},
         QStringLiteral("148"),
         QStringLiteral("148")},
        {"edit",
         recordPlace(data.controller.records().first()),
         QStringLiteral("r-1"),
         QStringLiteral("記録を編集"),
         true,
         true,
         QStringLiteral("更新する"),
         {},
         QStringLiteral("148"),
         QStringLiteral("523")},
    };
    // Each way of opening decides the title, which detail sections start open and the button text.
    // The straight-line text is always computed from the place, so edit shows "148" as the
    // estimate next to the stored route "523". Settings not in the record start at the defaults:
    // time limit 60, the first dine type, elevator on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = open(c.place, c.recordId);
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(form->showPlaceDetails(), c.placeDetailsOpen);
        EXPECT_EQ(form->showVisitDetails(), c.visitDetailsOpen);
        EXPECT_EQ(form->saveButtonText(), c.button);
        EXPECT_EQ(form->missingLabels(), c.missing);
        // canSave is exactly "nothing missing" at start, since no save is running yet.
        EXPECT_EQ(form->canSave(), c.missing.isEmpty());
        EXPECT_EQ(form->straightLineText(), c.straightLine);
        EXPECT_EQ(form->routeDistance(), c.routeDistance);
        EXPECT_EQ(form->timeLimit(), QStringLiteral("60"));
        EXPECT_EQ(form->dineTypeIndex(), 0);
        EXPECT_TRUE(form->hasElevator());
        EXPECT_TRUE(form->saveError().isEmpty());
    }
    // A new record's visit time is now.
    EXPECT_EQ(open(std::nullopt)->visitedAt(),
              PreciseDateTime::fromMicrosSinceEpoch(data.nowMicros, PreciseDateTime::Zone::local));
}

// Each setter must emit changed at least once and update the missing labels at once. Position
// counts as filled only when both coordinates parse, so the straight line appears only after the
// longitude step ("148"), and "35.68x" takes it back to "-". Latitude 200 is accepted as a number.
TEST_F(RecordFormTest, StatusFollowsTheFieldsAsTheyAreTyped)
{
    data.loadWith(officeBase());
    const auto form = open(std::nullopt);
    QSignalSpy changes(form.get(), &RecordForm::changed);
    const struct
    {
        void (RecordForm::*set)(const QString &);
        QString text;
        QStringList missing;
        QString straightLine;
    } steps[] = {
        {&RecordForm::setName, QStringLiteral("麺屋 翔"), {QStringLiteral("位置")}, QStringLiteral("-")},
        {&RecordForm::setLatitude, QStringLiteral("35.6888"), {QStringLiteral("位置")}, QStringLiteral("-")},
        {&RecordForm::setLongitude, QStringLiteral("139.6905"), {}, QStringLiteral("148")},
        {&RecordForm::setLatitude, QStringLiteral("35.68x"), {QStringLiteral("位置")}, QStringLiteral("-")},
        {&RecordForm::setLatitude, QStringLiteral("200"), {}, QString()},
        {&RecordForm::setTimeLimit, QStringLiteral("12.5"), {QStringLiteral("制限時間")}, QString()},
        {&RecordForm::setTimeLimit, QStringLiteral("0"), {}, QString()},
        {&RecordForm::setName, QStringLiteral("  "), {QStringLiteral("店舗名")}, QString()},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        const qsizetype before = changes.size();
        (form.get()->*step.set)(step.text);
        // At least one changed per setter call; a setter may emit more than once.
        EXPECT_GT(changes.size(), before);
        EXPECT_EQ(form->missingLabels(), step.missing);
        EXPECT_EQ(form->canSubmit(), step.missing.isEmpty());
        // A null expected text means the step does not check the straight line; "-" is an explicit
        // expectation.
        if (!step.straightLine.isNull()) {
            EXPECT_EQ(form->straightLineText(), step.straightLine);
        }
    }
    // After the last step only the name is missing, so both status lines name 店舗名 alone.
    EXPECT_EQ(form->statusText(), QStringLiteral("保存には 店舗名 が必要です。"));
    EXPECT_EQ(form->saveBarText(), QStringLiteral("未入力: 店舗名"));
}

// Field error messages stay empty until a save is tried. A refused submit writes nothing, does not
// enter the saving state and leaves the store log empty.
TEST_F(RecordFormTest, ValidatorMessagesShowOnceASaveWasTried)
{
    data.loadWith(officeBase());
    const auto form = open(std::nullopt);
    form->setLatitude(QStringLiteral("北緯35度"));
    form->setTimeLimit(QStringLiteral("12.5"));
    EXPECT_EQ(form->nameError(), QString());

    run(form->submit());
    EXPECT_EQ(form->nameError(), QStringLiteral("必須です"));
    EXPECT_EQ(form->latitudeError(), QStringLiteral("数値で入力してください"));
    EXPECT_EQ(form->longitudeError(), QStringLiteral("必須です"));
    EXPECT_EQ(form->timeLimitError(), QStringLiteral("整数で入力してください"));
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(data.store.log.isEmpty());

    // From then on they follow the fields.
    form->setTimeLimit(QStringLiteral("-10"));
    // After the first try the errors track the fields live: "-10" is a whole number, so the
    // time-limit error clears.
    EXPECT_EQ(form->timeLimitError(), QString());
}

// Dine type index 1 is stored as takeout. The menu is trimmed, the price "千円" is stored as no
// price, and the route is the prefilled estimate, 148 m. The place is written before the record,
// as the store log shows.
TEST_F(RecordFormTest, SavingFromACandidateStoresItsPlaceAndVisit)
{
    data.loadWith(officeBase());
    const auto form = open(curry);
    QSignalSpy saved(form.get(), &RecordForm::saved);
    form->setDineTypeIndex(1);
    form->setShowVisitDetails(true);
    form->setMenu(QStringLiteral(" バターチキンカレー "));
    form->setPrice(QStringLiteral("千円"));

    run(form->submit());
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(data.store.log, (QStringList{"write places", "write records"}));
    const LunchChallengeRecord record = data.storedRecords().first();
    EXPECT_EQ(recordPlace(record), curry);
    EXPECT_EQ(record.dineType(), DineType::takeout);
    EXPECT_EQ(record.menu(), QStringLiteral("バターチキンカレー"));
    EXPECT_EQ(record.price(), std::nullopt);
    EXPECT_EQ(record.routeDistanceMeters(), 148.0);
    EXPECT_EQ(record.timeLimitMinutes(), 60);
    EXPECT_EQ(record.scoreVersion(), 2);
    EXPECT_EQ(record.visitedAt(), form->visitedAt());
    // The button stays off until the sheet is gone.
    EXPECT_TRUE(form->isSaving());
    EXPECT_FALSE(form->canSave());
    EXPECT_EQ(form->saveButtonText(), QStringLiteral("保存中..."));
}

// Two records share one place; r-2 is listed first, and the form edits it. Saving must keep the
// stored place's id, provider, provider place id and raw payload and change only what was typed.
// The route goes through the text field, so 523.4 is stored back as 523.0.
TEST_F(RecordFormTest, EditingKeepsTheIdentitiesAndTheRouteUnlessChanged)
{
    const Place yahoo =
        place(QStringLiteral("yahoo-gJBt1XbQ3jY"), QStringLiteral("麺処 西新宿一丁"), 35.6914, 139.6941,
              {.providerPlaceId = QStringLiteral("gJBt1XbQ3jY"),
               .rawPayload = QStringLiteral(R"({"Gid":"gJBt1XbQ3jY"})")});
    data.loadWith(
        officeBase(), {yahoo},
        {storedRecord(QStringLiteral("r-2"), QStringLiteral("base-1"), yahoo, {.routeDistanceMeters = 523.4}),
         storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), yahoo, {.routeDistanceMeters = 300})});
    const auto form = open(recordPlace(data.controller.records().first()), QStringLiteral("r-2"));
    form->setName(QStringLiteral("麺処 西新宿一丁 本店"));
    form->setMemo(QStringLiteral("つけ麺大盛り"));

    run(form->submit());
    const QList<LunchChallengeRecord> records = data.storedRecords();
    // The edit replaces r-2 in place: same ids, same order, no extra record.
    EXPECT_EQ(idsOf(records), (QStringList{"r-2", "r-1"}));
    const Place stored = recordPlace(records.first());
    EXPECT_EQ(stored.id(), yahoo.id());
    EXPECT_EQ(stored.provider(), yahoo.provider());
    EXPECT_EQ(stored.providerPlaceId(), yahoo.providerPlaceId());
    EXPECT_EQ(stored.rawPayload(), yahoo.rawPayload());
    EXPECT_EQ(stored.name(), QStringLiteral("麺処 西新宿一丁 本店"));
    EXPECT_EQ(records.first().routeDistanceMeters(), 523.0);
    EXPECT_EQ(records.first().memo(), QStringLiteral("つけ麺大盛り"));
}

// Each by-hand save takes its identity from the clock at that moment, so two entries 60.53 s apart
// become two places. storedPlaces() lists the newer first, and 1767323460654321 µs gives the
// provider place id ...654 in milliseconds.
TEST_F(RecordFormTest, TwoEntriesByHandAreTwoPlaces)
{
    data.loadWith(officeBase());
    QStringList ids;
    for (const qint64 now : {qint64(1767323400123456), qint64(1767323460654321)}) {
        // Set before open(), because the form's clock reads data.nowMicros.
        data.nowMicros = now;
        const auto form = open(std::nullopt);
        fillByHand(*form);
        run(form->submit());
    }
    const QList<Place> places = data.storedPlaces();
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(idsOf(places), (QStringList{"manual-1767323460654321", "manual-1767323400123456"}));
    EXPECT_EQ(places[0].providerPlaceId(), QStringLiteral("manual-1767323460654"));
    EXPECT_EQ(places[1].providerPlaceId(), QStringLiteral("manual-1767323400123"));
    for (const Place &stored : places) {
        EXPECT_EQ(stored.provider(), QStringLiteral("manual"));
        EXPECT_EQ(stored.rawPayload(), QStringLiteral(R"({"source":"manual"})"));
    }
    EXPECT_EQ(data.storedRecords().size(), 2);
}

// The full-width ride count "２" is read as 2 and stored even though the elevator switch is off.
TEST_F(RecordFormTest, RideCountIsKeptWithTheElevatorSwitchOff)
{
    data.loadWith(officeBase());
    const auto form = open(std::nullopt);
    fillByHand(*form);
    form->setElevatorRideCount(QStringLiteral("２"));
    form->setHasElevator(false);
    run(form->submit());
    const Place stored = data.storedPlaces().first();
    EXPECT_FALSE(stored.hasElevator());
    EXPECT_EQ(stored.elevatorRideCount(), 2);
}

// With no base the controller refuses the save, and its reason follows the 保存に失敗しました prefix. No
// saved signal fires, the saving state ends, the button is back to 保存する, the typed name survives
// and nothing reaches the store, so the user can retry.
TEST_F(RecordFormTest, AFailedSaveShowsWhyAndCanBeSavedAgain)
{
    // Without a base nothing is written.
    data.loadWith(std::nullopt);
    auto form = open(std::nullopt);
    QSignalSpy saved(form.get(), &RecordForm::saved);
    fillByHand(*form);
    run(form->submit());
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(form->saveError(), QStringLiteral("保存に失敗しました: Base location is not set."));
    EXPECT_FALSE(form->isSaving());
    EXPECT_TRUE(form->canSave());
    EXPECT_EQ(form->saveButtonText(), QStringLiteral("保存する"));
    EXPECT_EQ(form->name(), QStringLiteral("麺屋 翔"));
    EXPECT_TRUE(data.store.log.isEmpty());
    EXPECT_TRUE(data.controller.records().isEmpty());
}

// Each iteration gets its own harness so the failing store starts empty. The form's clock returns
// the constant pinnedNowMicros, so advancing fresh.nowMicros moves only the harness's time, not
// the form's identity. Whether the places write or the records write fails, the retry must end
// with exactly one place, one record and one record in the controller.
TEST_F(RecordFormTest, SavingAgainAfterAStoreFailureStoresOneRecord)
{
    for (const char *failing : {"places", "records"}) {
        SCOPED_TRACE(failing);
        ControllerHarness fresh;
        fresh.loadWith(officeBase());
        auto form = std::make_unique<RecordForm>();
        form->setClock([] { return pinnedNowMicros; });
        form->setController(&fresh.controller);
        form->start();
        fillByHand(*form);

        // Makes the next write to the named part of the store fail, so the failure happens inside
        // the first submit.
        fresh.store.failNextWrite(QString::fromLatin1(failing));
        run(form->submit());
        EXPECT_TRUE(form->saveError().startsWith(QStringLiteral("保存に失敗しました: ")))
            << form->saveError().toStdString();
        EXPECT_TRUE(fresh.storedRecords().isEmpty());

        fresh.nowMicros += 5'000'000;
        run(form->submit());
        EXPECT_TRUE(form->saveError().isEmpty());
        EXPECT_EQ(fresh.storedRecords().size(), 1);
        EXPECT_EQ(fresh.storedPlaces().size(), 1);
        EXPECT_EQ(fresh.controller.records().size(), 1);
    }
}

// A record deleted after the form opened must not be recreated by saving the edit; the submit is
// refused with a message and writes nothing.
TEST_F(RecordFormTest, EditingARecordDeletedMeanwhileIsRefused)
{
    data.loadWith(officeBase(), {curry},
                  {storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), curry)});
    const auto form = open(curry, QStringLiteral("r-1"));
    run(data.controller.deleteRecord(QStringLiteral("r-1")));
    // Clears the deletion's own writes so the log shows only what submit wrote.
    data.store.log.clear();

    run(form->submit());
    EXPECT_EQ(form->saveError(), QStringLiteral("この記録はすでに削除されているため更新できません。"));
    EXPECT_TRUE(data.store.log.isEmpty());
    EXPECT_TRUE(data.controller.records().isEmpty());
}

// pickDateTime asks for a date first and only then for a time; visitedAt changes only after both
// answer. Dismissing either step keeps the old value, so a date answered alone is not applied.
TEST_F(RecordFormTest, VisitTimeChangesOnlyWhenBothPickersAnswer)
{
    data.loadWith(officeBase());
    const auto form = open(std::nullopt);
    const PreciseDateTime start = form->visitedAt();
    DateTimePrompt &pickers = *form->pickers();
    QSignalSpy dates(&pickers, &DateTimePrompt::dateAsked);
    QSignalSpy times(&pickers, &DateTimePrompt::timeAsked);

    // The date picker opens on the visit's day, between 2020-01-01 and 2100-01-01.
    form->pickDateTime();
    ASSERT_EQ(dates.size(), 1);
    // The payload is the lower bound, the upper bound, then the current visit date, each as year,
    // month, day.
    EXPECT_EQ(dates.first(), (QVariantList{2020, 1, 1, 2100, 1, 1, start.date().year(), start.date().month(),
                                           start.date().day()}));
    pickers.dismissDate();
    EXPECT_EQ(times.size(), 0);
    EXPECT_EQ(form->visitedAt(), start);

    form->pickDateTime();
    pickers.answerDate(2025, 3, 5);
    ASSERT_EQ(times.size(), 1);
    // The time picker opens on the current visit's hour and minute.
    EXPECT_EQ(times.first(), (QVariantList{start.hour(), start.minute()}));
    pickers.dismissTime();
    EXPECT_EQ(form->visitedAt(), start);

    form->pickDateTime();
    pickers.answerDate(2025, 3, 5);
    pickers.answerTime(9, 7);
    // Seconds and microseconds become zero. The text pads hour and minute to two digits but not
    // month or day: 2025/3/5 09:07.
    EXPECT_EQ(form->visitedAt(), PreciseDateTime::fromDateTime(QDate(2025, 3, 5), 9, 7, 0, 0));
    EXPECT_EQ(form->visitTimeText(), QStringLiteral("2025/3/5 09:07"));
}

} // namespace
} // namespace noonstride::test
