// The record sheet over the real home screen, opened from the Register tab: the visit-time pickers, the
// sections, the keyboard, a save that fails on the store, and the edit mode as other tabs open it.
#include "rules/distance_calculator.h"
#include "tabs/register/register_scene.h"
#include "ui/common/display_formats.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"
#include "ui/common/sheet_request.h"

#include <QAccessible>

namespace noonstride::test {
namespace {

// The name a screen reader announces for the item.
QString accessibleName(QQuickItem *item)
{
    // A null item, or one with no accessible interface, gives an empty QString, and the Tab test
    // below counts that control as unnamed.
    QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Fixture for the record sheet on the Register tab. Its helpers all read through the inherited
// scene, so openByHand (or a test that sets scene itself) must run before they are used.
class RecordSheetTest : public RegisterSceneTest
{
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. If the sheet fails to open, the test goes on and fails at its next check.
    RegisterScene &openByHand(const std::optional<BaseLocation> &base = officeBase())
    {
        RegisterScene &s = open(base, 1300, 1400);
        s.clickNamed(QStringLiteral("manualEntryButton"));
        EXPECT_TRUE(s.waitOpened(s.recordSheet()));
        return s;
    }
    QString visitTimeLabel() const
    {
        // Tests read this label before and after using the pickers, so an unchanged label shows
        // that the visit time was left alone.
        return scene->find(QStringLiteral("visitTimeButton"))->property("text").toString();
    }
    QObject *popup(const char *name) const
    {
        // findChild searches the whole object tree under the tab, so it reaches popups that are
        // not visual children of the sheet. It gives nullptr when no object has the name.
        return scene->tab()->findChild<QObject *>(QString::fromLatin1(name));
    }
    // The sheet's control that holds the keyboard focus, by the object name of the nearest named control.
    QString focusedControl() const
    {
        // Holds every control of the Tab walk below, plus the visit-detail fields. Those are only
        // reachable once their section is opened, which the section test does before typing a
        // price.
        static const QStringList controls{"nameField",
                                          "placeDetailsSection",
                                          "addressField",
                                          "buildingField",
                                          "categoryField",
                                          "floorField",
                                          "entranceFloorField",
                                          "routeDistanceField",
                                          "straightLineField",
                                          "elevatorSwitch",
                                          "rideCountField",
                                          "latitudeField",
                                          "longitudeField",
                                          "chip_0",
                                          "chip_1",
                                          "timeLimitField",
                                          "visitTimeButton",
                                          "visitDetailsSection",
                                          "menuField",
                                          "priceField",
                                          "paymentField",
                                          "memoField",
                                          "saveButton"};
        // Walks up from the focused item, and the first named ancestor wins. A text input inside
        // nameField therefore reports "nameField", not its own unnamed object.
        for (QQuickItem *item = scene->view.activeFocusItem(); item; item = item->parentItem()) {
            if (controls.contains(item->objectName()))
                return item->objectName();
        }
        // Also returned when no item has focus, because the loop then never runs.
        return QStringLiteral("<outside the sheet>");
    }
};

TEST_F(RecordSheetTest, DismissedPickersLeaveTheVisitTime)
{
    RegisterScene &s = openByHand();
    // The label as the sheet opened; each dismissal below must leave it unchanged.
    const QString start = visitTimeLabel();
    QObject *datePicker = popup("datePicker");
    QObject *timePicker = popup("timePicker");
    ASSERT_NE(datePicker, nullptr);

    // Escape on the date picker: the time picker does not come, the sheet stays.
    s.clickNamed(QStringLiteral("visitTimeButton"));
    ASSERT_TRUE(s.waitOpened(datePicker));
    // Escape only closes the date picker; the time picker is opened by confirming a day, never by
    // dismissing.
    s.key(Qt::Key_Escape);
    ASSERT_TRUE(s.waitClosed(datePicker));
    EXPECT_FALSE(timePicker->property("visible").toBool());
    EXPECT_TRUE(s.isOpen(s.recordSheet()));
    EXPECT_EQ(visitTimeLabel(), start);
    // The keyboard is back on the button that opened the picker.
    EXPECT_EQ(focusedControl(), QStringLiteral("visitTimeButton"));

    // A day picked, then the time picker cancelled.
    s.clickNamed(QStringLiteral("visitTimeButton"));
    ASSERT_TRUE(s.waitOpened(datePicker));
    s.clickNamed(QStringLiteral("day_15"));
    s.clickNamed(QStringLiteral("datePickerOk"));
    ASSERT_TRUE(s.waitOpened(timePicker));
    s.clickNamed(QStringLiteral("timePickerCancel"));
    ASSERT_TRUE(s.waitClosed(timePicker));
    EXPECT_EQ(visitTimeLabel(), start);

    // Both answered.
    s.clickNamed(QStringLiteral("visitTimeButton"));
    ASSERT_TRUE(s.waitOpened(datePicker));
    // PageUp moves the calendar one month back, which is why the expected date below is built from
    // the previous month.
    s.key(Qt::Key_PageUp);
    s.clickNamed(QStringLiteral("day_3"));
    s.key(Qt::Key_Return);
    ASSERT_TRUE(s.waitOpened(timePicker));
    // Sets the wheels' indexes directly; the expected "09:07" shows that index 9 and index 7 are
    // that hour and minute.
    s.find(QStringLiteral("hourWheel"))->setProperty("currentIndex", 9);
    s.find(QStringLiteral("minuteWheel"))->setProperty("currentIndex", 7);
    s.clickNamed(QStringLiteral("timePickerOk"));
    ASSERT_TRUE(s.waitClosed(timePicker));
    const QDate today = QDate::currentDate();
    // Takes the first of this month, steps back one month, then adds two days, giving day 3 of
    // last month. In January, addMonths also steps the year back.
    const QDate picked = QDate(today.year(), today.month(), 1).addMonths(-1).addDays(2);
    // arg(int) does not pad, so day 3 shows as "/3"; only the time part carries leading zeros.
    EXPECT_EQ(visitTimeLabel(),
              QStringLiteral("%1/%2/%3 09:07").arg(picked.year()).arg(picked.month()).arg(picked.day()));
    EXPECT_TRUE(s.isOpen(s.recordSheet()));
}

TEST_F(RecordSheetTest, SectionsKeepTheirFieldsWhileClosed)
{
    RegisterScene &s = openByHand();
    // Each section has its own sectionBody and sectionSubtitle, so the lookup is scoped to
    // placeDetailsSection.
    QQuickItem *placeBody =
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("placeDetailsSection")));
    QQuickItem *subtitle =
        s.find(QStringLiteral("sectionSubtitle"), s.find(QStringLiteral("placeDetailsSection")));
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("位置、階数、移動負荷を確認できます。"));
    s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔"));
    s.type(QStringLiteral("latitudeField"), QStringLiteral("35.6965"));
    s.type(QStringLiteral("longitudeField"), QStringLiteral("139.6950"));
    // The expected text comes from the same distance function and number format, with the typed
    // position first and the base second. The check follows that rule rather than a fixed figure.
    EXPECT_EQ(
        s.textOf(QStringLiteral("straightLineField")),
        formatWholeNumber(calculateDistanceMeters(35.6965, 139.695, officeBase().lat(), officeBase().lng())));
    s.type(QStringLiteral("rideCountField"), QStringLiteral("2"));

    // Clicking the header collapses the body and swaps the subtitle for the note that the position
    // is already entered.
    s.click(s.find(QStringLiteral("sectionHeader"), s.find(QStringLiteral("placeDetailsSection"))));
    EXPECT_FALSE(placeBody->isVisible());
    EXPECT_EQ(subtitle->property("text").toString(),
              QStringLiteral("候補の位置情報は入力済みです。必要な時だけ開いて修正できます。"));
    // Still counted: the position is entered.
    EXPECT_TRUE(s.find(QStringLiteral("saveButton"))->isEnabled());

    s.click(s.find(QStringLiteral("sectionHeader"), s.find(QStringLiteral("placeDetailsSection"))));
    EXPECT_TRUE(placeBody->isVisible());
    EXPECT_EQ(s.textOf(QStringLiteral("latitudeField")), QStringLiteral("35.6965"));

    // The elevator switch hides the ride count, which is still saved.
    s.click(s.find(QStringLiteral("switchControl"), s.find(QStringLiteral("elevatorSwitch"))));
    EXPECT_FALSE(s.find(QStringLiteral("rideCountField"))->isVisible());
    QQuickItem *takeout = s.find(QStringLiteral("chip_1"), s.find(QStringLiteral("dineTypeChips")));
    s.click(takeout);
    EXPECT_TRUE(takeout->property("selected").toBool());
    // The visit-detail fields sit in a collapsed body, so the section is opened before the price
    // is typed.
    s.click(s.find(QStringLiteral("sectionHeader"), s.find(QStringLiteral("visitDetailsSection"))));
    s.type(QStringLiteral("priceField"), QStringLiteral("千円"));
    s.clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));

    const Place stored = s.data.storedPlaces().first();
    EXPECT_EQ(stored.elevatorRideCount(), 2);
    EXPECT_FALSE(stored.hasElevator());
    const LunchChallengeRecord record = s.data.storedRecords().first();
    EXPECT_EQ(record.dineType(), DineType::takeout);
    EXPECT_EQ(record.price(), std::nullopt);
    // No route typed: the controller takes the straight line.
    EXPECT_EQ(record.routeDistanceMeters(), record.straightLineDistanceMeters());
}

TEST_F(RecordSheetTest, TabMovesThroughTheFieldsInReadingOrderAndSpaceSaves)
{
    RegisterScene &s = openByHand();
    s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔"));
    s.type(QStringLiteral("latitudeField"), QStringLiteral("35.6965"));
    s.type(QStringLiteral("longitudeField"), QStringLiteral("139.6950"));
    // Clicking the name field's input puts focus at the start of the walk.
    s.click(s.input(QStringLiteral("nameField")));

    const QStringList expected{"nameField",
                               "placeDetailsSection",
                               "addressField",
                               "buildingField",
                               "categoryField",
                               "floorField",
                               "entranceFloorField",
                               "routeDistanceField",
                               "straightLineField",
                               "elevatorSwitch",
                               "rideCountField",
                               "latitudeField",
                               "longitudeField",
                               "chip_0",
                               "chip_1",
                               "timeLimitField",
                               "visitTimeButton",
                               "visitDetailsSection",
                               "saveButton"};
    // Starts with the current focus, so 19 expected entries take 18 Tab presses. The loop stops at
    // that count even if focus cycles early, and a short cycle then shows up as a mismatched list.
    QStringList visited{focusedControl()};
    QStringList unnamed;
    while (visited.size() < expected.size()) {
        s.key(Qt::Key_Tab);
        visited.append(focusedControl());
        // Each control tells assistive technology (and tests) what it is.
        if (accessibleName(s.view.activeFocusItem()).isEmpty())
            unnamed.append(visited.last());
    }
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(' ')).toStdString();

    // Focus is on saveButton after the walk, so Space presses it.
    s.key(Qt::Key_Space);
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    EXPECT_EQ(s.data.storedRecords().size(), 1);
    // The message is waited for because it may appear after the sheet has already closed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return s.messageShown() == QStringLiteral("ランチ記録を保存しました。"); }, sceneWaitMs));
}

TEST_F(RecordSheetTest, AStoreFailureKeepsTheSheetAndTheNextSaveStoresOnce)
{
    RegisterScene &s = openByHand();
    s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔"));
    s.type(QStringLiteral("latitudeField"), QStringLiteral("35.6965"));
    s.type(QStringLiteral("longitudeField"), QStringLiteral("139.6950"));
    s.data.store.failNextWrite(QStringLiteral("records"));
    s.clickNamed(QStringLiteral("saveButton"));

    QQuickItem *error = s.find(QStringLiteral("saveError"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, sceneWaitMs));
    // The message is a fixed prefix followed by the store's own error text.
    EXPECT_EQ(error->property("text").toString(),
              QStringLiteral("保存に失敗しました: disk full while writing records"));
    EXPECT_TRUE(s.isOpen(s.recordSheet()));
    EXPECT_TRUE(s.data.storedRecords().isEmpty());
    // The message pushed the save bar down; it is still in view.
    QQuickItem *save = s.find(QStringLiteral("saveButton"));
    const QRectF shown = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
    EXPECT_LE(shown.bottom(), s.view.height());
    EXPECT_GE(error->mapToScene(QPointF(0, 0)).y(), 0);

    s.clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    // After the retry there is exactly one record and one place.
    EXPECT_EQ(s.data.storedRecords().size(), 1);
    EXPECT_EQ(s.data.storedPlaces().size(), 1);
}

TEST_F(RecordSheetTest, EditModeAsOtherTabsOpenIt)
{
    const Place soba =
        place(QStringLiteral("yahoo-kL0t3ZdS5mA"), QStringLiteral("蕎麦 あさひ"), 35.68968, 139.69173,
              {.providerPlaceId = QStringLiteral("kL0t3ZdS5mA"),
               .address = QStringLiteral("東京都新宿区西新宿2-8-1"),
               .floorLabel = QStringLiteral("2F"),
               .floorNumber = 2});
    const LunchChallengeRecord record =
        storedRecord(QStringLiteral("1767323400123456"), QStringLiteral("base-1"), soba,
                     {.visitedAt = localTime(2, 12, 5),
                      .timeLimitMinutes = 45,
                      .menu = QStringLiteral("天ざる"),
                      .price = 1300,
                      .routeDistanceMeters = 523.4});
    // Replaces the fixture's scene with one started with this place and record already stored.
    scene = std::make_unique<RegisterScene>();
    scene->startOnRegisterTab(officeBase(), 1300, 1400, {soba}, {record});
    RegisterScene &s = *scene;

    // What the Records and Map tabs do: the place rebuilt from the record, and the record's id.
    auto *request = s.tabState()->property("recordSheet").value<SheetRequest *>();
    std::optional<bool> result;
    // The coroutine lambda has no captures and takes its arguments by value, so nothing it uses is
    // left dangling while it waits. result is set when open() resumes, and the test reads it only
    // after the sheet has closed.
    [](SheetRequest *r, QVariantMap arguments,
       std::optional<bool> &out) -> QCoro::Task<> {
        out = co_await r->open(std::move(arguments));
    }(request,
                                 {{QStringLiteral("place"), placeToVariantMap(recordPlace(record))},
                                  {QStringLiteral("recordId"), record.id()}},
                                 result);
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    EXPECT_EQ(s.find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("記録を編集"));
    EXPECT_TRUE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("visitDetailsSection")))->isVisible());
    EXPECT_TRUE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("placeDetailsSection")))->isVisible());
    EXPECT_EQ(s.textOf(QStringLiteral("routeDistanceField")), QStringLiteral("523"));
    EXPECT_EQ(s.textOf(QStringLiteral("menuField")), QStringLiteral("天ざる"));
    EXPECT_EQ(visitTimeLabel(), formatVisitTime(localTime(2, 12, 5)));
    EXPECT_EQ(s.find(QStringLiteral("saveButton"))->property("text").toString(), QStringLiteral("更新する"));

    s.type(QStringLiteral("memoField"), QStringLiteral("12時前なら空いている"));
    s.clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    EXPECT_EQ(result, true);
    const LunchChallengeRecord edited = s.data.storedRecords().first();
    EXPECT_EQ(edited.id(), record.id());
    EXPECT_EQ(edited.memo(), QStringLiteral("12時前なら空いている"));
    EXPECT_EQ(edited.routeDistanceMeters(), 523.0);
    // The place rebuilt from the edited record equals the original, so the edit kept every place
    // field.
    EXPECT_EQ(recordPlace(edited), soba);

    // Opened again, the sheet starts afresh from the new arguments.
    [](SheetRequest *r, std::optional<bool> &out) -> QCoro::Task<> { out = co_await r->open({}); }(request,
                                                                                                   result);
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    EXPECT_EQ(s.find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("手入力で記録"));
    EXPECT_EQ(s.textOf(QStringLiteral("nameField")), QString());
    s.key(Qt::Key_Escape);
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    EXPECT_EQ(result, false);
}

} // namespace
} // namespace noonstride::test
