// The Register tab over the real home screen and controller (in-memory store), with the mock provider
// answering the searches: search, selection by tile, radar dot and camera, recording a candidate, the
// building fallback, entry by hand, and the search controls' rules.
#include "register_scene.h"
#include "rules/distance_calculator.h"
#include "services/search/mock_place_search_service.h"
#include "ui/common/record_place.h"
#include "ui/map/map_camera.h"

#include <QAccessible>

namespace noonstride::test {
namespace {

// Runs the tab with the mock provider answering the searches. The helpers read the map camera
// through the tab state's "mapCamera" property and the radar and tiles through their object names.
class RegisterTabTest : public RegisterSceneTest
{
protected:
    MapCamera *camera() const { return scene->tabState()->property("mapCamera").value<MapCamera *>(); }

    // Whether the camera shows the point at least `padding` inside the map's edges.
    bool cameraShows(double lat, double lng, double padding) const
    {
        const QPointF point = camera()->fromCoordinate({lat, lng});
        const QSizeF size = camera()->viewport();
        const double slack = 0.5;
        return !size.isEmpty() && point.x() >= padding - slack && point.y() >= padding - slack &&
               point.x() <= size.width() - padding + slack && point.y() <= size.height() - padding + slack;
    }
    // The fit is tight: one of the two points touches the padding on some side.
    bool cameraFits(const BaseLocation &base, const Place &place) const
    {
        const double padding = 56.0;
        if (!cameraShows(base.lat(), base.lng(), padding) || !cameraShows(place.lat(), place.lng(), padding))
            return false;
        const QSizeF size = camera()->viewport();
        for (const QPointF point : {camera()->fromCoordinate({base.lat(), base.lng()}),
                                    camera()->fromCoordinate({place.lat(), place.lng()})}) {
            for (const double gap :
                 {point.x() - padding, point.y() - padding, size.width() - padding - point.x(),
                  size.height() - padding - point.y()}) {
                if (std::abs(gap) < 1.0)
                    return true;
            }
        }
        return false;
    }

    QString radarTitle() const
    {
        return scene->find(QStringLiteral("radarHeaderTitle"))->property("text").toString();
    }
    QStringList tagsOf(int row) const
    {
        return scene->find(QStringLiteral("candidateTile_%1").arg(row))->property("tags").toStringList();
    }

    MockPlaceSearchService mock;
};

// A base 1.2 km north-east of the mock places, so that their dots spread over the radar.
BaseLocation eastBase()
{
    // Only the coordinates and the name change; every other field is copied from officeBase().
    BaseLocation::Fields fields = officeBase().fields();
    fields.lat = 35.6975;
    fields.lng = 139.7020;
    fields.name = QStringLiteral("新宿オフィス");
    return BaseLocation(fields);
}

TEST_F(RegisterTabTest, SearchShowsTilesRadarAndMapWithTheFirstSelected)
{
    RegisterScene &s = open(eastBase());
    // Before any search the radar and map cards are hidden.
    EXPECT_FALSE(s.find(QStringLiteral("radarCard"))->isVisible());
    EXPECT_FALSE(s.find(QStringLiteral("candidateMapCard"))->isVisible());
    EXPECT_EQ(s.find(QStringLiteral("emptyCandidatesText"))->property("text").toString(),
              QStringLiteral("検索結果はまだありません。"));

    s.searchFor(QStringLiteral("西新宿"));
    ASSERT_EQ(s.data.search.calls.size(), 1);
    EXPECT_EQ(s.data.search.calls[0].query, QStringLiteral("西新宿"));
    // The walk-radius switch starts on, so the first call carries true.
    EXPECT_TRUE(s.data.search.calls[0].limitToWalkRadius);
    // Busy while the search runs.
    EXPECT_FALSE(s.find(QStringLiteral("searchButton"))->isEnabled());
    EXPECT_TRUE(
        s.find(QStringLiteral("buttonBusyRing"), s.find(QStringLiteral("searchButton")))->isVisible());

    s.answerSearches(mock);
    const QList<Place> results = s.data.controller.searchResults();
    ASSERT_EQ(results.size(), 4);
    QStringList names;
    for (const Place &result : results)
        names.append(result.name());
    EXPECT_EQ(s.tileTitles(), names);
    EXPECT_TRUE(s.find(QStringLiteral("searchButton"))->isEnabled());
    EXPECT_FALSE(s.find(QStringLiteral("emptyCandidateState"))->isVisible());
    EXPECT_TRUE(s.find(QStringLiteral("radarCard"))->isVisible());
    EXPECT_TRUE(s.find(QStringLiteral("candidateMapCard"))->isVisible());
    EXPECT_EQ(s.find(QStringLiteral("candidateRadar"))->height(), 360);
    EXPECT_EQ(s.find(QStringLiteral("candidateMap"))->height(), 320);

    // The first result is selected, on the tiles, the radar and the map, whose camera frames it with the
    // base although the map was only made by this search.
    EXPECT_EQ(s.selectedTiles(), QList<int>{0});
    EXPECT_EQ(radarTitle(), QStringLiteral("Tracking ") + results[0].name());
    // The camera is polled until it fits, because the map appears only after this search and may
    // settle late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cameraFits(eastBase(), results[0]); }, sceneWaitMs));

    // Tags: provider, building, floor, category and the distance from the base.
    const Place &first = results[0];
    QStringList expected{QStringLiteral("MOCK")};
    for (const QString &text : {first.buildingName(), first.floorLabel(), first.category()}) {
        if (!text.isEmpty())
            expected.append(text);
    }
    // llround matches the away-from-zero rounding that distanceFromBaseTag is tested for in the
    // rules tests.
    expected.append(QStringLiteral("%1m from base")
                        .arg(std::llround(calculateDistanceMeters(first.lat(), first.lng(), eastBase().lat(),
                                                                  eastBase().lng()))));
    EXPECT_EQ(tagsOf(0), expected);
}

TEST_F(RegisterTabTest, TilesAndRadarDotsSelectAndMoveTheCamera)
{
    RegisterScene &s = open(eastBase());
    s.searchFor(QStringLiteral("西新宿"));
    s.answerSearches(mock);
    const QList<Place> results = s.data.controller.searchResults();

    // A click on a child of the tile, its address, selects the tile too.
    s.click(s.find(QStringLiteral("tileAddress"), s.find(QStringLiteral("candidateTile_2"))));
    EXPECT_EQ(s.selectedTiles(), QList<int>{2});
    EXPECT_TRUE(
        s.find(QStringLiteral("selectedArrow"), s.find(QStringLiteral("candidateTile_2")))->isVisible());
    EXPECT_FALSE(
        s.find(QStringLiteral("selectedArrow"), s.find(QStringLiteral("candidateTile_0")))->isVisible());
    EXPECT_EQ(radarTitle(), QStringLiteral("Tracking ") + results[2].name());
    EXPECT_TRUE(cameraFits(eastBase(), results[2]));

    // The last dot lies above the others.
    s.click(s.find(QStringLiteral("radarBlip3")));
    EXPECT_EQ(s.selectedTiles(), QList<int>{3});
    EXPECT_EQ(radarTitle(), QStringLiteral("Tracking ") + results[3].name());
    EXPECT_TRUE(cameraFits(eastBase(), results[3]));

    // Moved away by hand, the camera comes back when the selected tile is tapped again.
    camera()->moveTo(35.0, 135.0, 10);
    s.click(s.find(QStringLiteral("candidateTile_3")));
    EXPECT_EQ(s.selectedTiles(), QList<int>{3});
    EXPECT_TRUE(cameraFits(eastBase(), results[3]));

    // The keyboard selects too.
    s.find(QStringLiteral("candidateTile_1"))->forceActiveFocus(Qt::TabFocusReason);
    s.key(Qt::Key_Return);
    EXPECT_EQ(s.selectedTiles(), QList<int>{1});
}

TEST_F(RegisterTabTest, RecordingACandidateStoresItsVisit)
{
    RegisterScene &s = open(eastBase());
    s.searchFor(QStringLiteral("西新宿"));
    s.answerSearches(mock);
    const Place chosen = s.data.controller.searchResults()[1];

    s.click(s.find(QStringLiteral("recordCandidateButton"), s.find(QStringLiteral("candidateTile_1"))));
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    EXPECT_EQ(s.find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("候補から記録"));
    // A sheet opened from a candidate starts with both detail sections collapsed, since its
    // required fields are already filled.
    EXPECT_FALSE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("placeDetailsSection")))->isVisible());
    EXPECT_FALSE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("visitDetailsSection")))->isVisible());
    EXPECT_EQ(s.find(QStringLiteral("requiredStatusText"))->property("text").toString(),
              QStringLiteral("保存に必要な項目は入力済みです。任意項目は後から追記できます。"));
    EXPECT_EQ(s.textOf(QStringLiteral("nameField")), chosen.name());
    ASSERT_TRUE(s.find(QStringLiteral("saveButton"))->isEnabled());

    s.clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_EQ(s.messageShown(), QStringLiteral("ランチ記録を保存しました。"));

    // startOnRegisterTab cleared the log, so it holds only this save: the place is written before
    // the record.
    EXPECT_EQ(s.data.store.log, (QStringList{"write places", "write records"}));
    ASSERT_EQ(s.data.storedRecords().size(), 1);
    const LunchChallengeRecord record = s.data.storedRecords().first();
    EXPECT_EQ(recordPlace(record), chosen);
    EXPECT_EQ(s.data.storedPlaces(), QList<Place>{chosen});
    const double straight =
        calculateDistanceMeters(chosen.lat(), chosen.lng(), eastBase().lat(), eastBase().lng());
    // The stored straight-line distance equals the calculator's exactly, and the route starts as
    // that distance rounded to whole metres.
    EXPECT_EQ(record.straightLineDistanceMeters(), straight);
    // The route starts as the straight line in whole metres.
    EXPECT_EQ(record.routeDistanceMeters(), std::round(straight));
    EXPECT_EQ(record.timeLimitMinutes(), 60);
    EXPECT_EQ(record.dineType(), DineType::dineIn);
    EXPECT_EQ(record.scoreVersion(), 2);
    // The stored difficulty has to match the controller's own recalculation against the same base.
    EXPECT_EQ(record.difficultyScore(),
              NoonstrideController::recalculateRecord(record, eastBase()).difficultyScore());
    EXPECT_EQ(record.baseVerticalFloors(), 11);
}

TEST_F(RegisterTabTest, ADismissedSheetSaysNothing)
{
    RegisterScene &s = open(eastBase());
    s.clickNamed(QStringLiteral("manualEntryButton"));
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    s.key(Qt::Key_Escape);
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));
    // The short wait gives a late message time to appear before checking that none did.
    QTest::qWait(100);
    EXPECT_EQ(s.messageShown(), QString());
    EXPECT_TRUE(s.data.store.log.isEmpty());
}

TEST_F(RegisterTabTest, EntryByHandWithoutABaseShowsTheFailureInTheSheet)
{
    // Without a stored base the hint shows, and the hand-entry sheet starts with its place section
    // open and saving disabled.
    RegisterScene &s = open(std::nullopt);
    EXPECT_TRUE(s.find(QStringLiteral("noBaseHint"))->isVisible());
    s.clickNamed(QStringLiteral("manualEntryButton"));
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    EXPECT_EQ(s.find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("手入力で記録"));
    EXPECT_EQ(s.find(QStringLiteral("requiredStatusText"))->property("text").toString(),
              QStringLiteral("保存には 店舗名・位置 が必要です。"));
    EXPECT_EQ(s.find(QStringLiteral("saveBarText"))->property("text").toString(),
              QStringLiteral("未入力: 店舗名・位置"));
    EXPECT_EQ(s.textOf(QStringLiteral("straightLineField")), QStringLiteral("-"));
    EXPECT_EQ(s.textOf(QStringLiteral("timeLimitField")), QStringLiteral("60"));
    EXPECT_TRUE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("placeDetailsSection")))->isVisible());
    EXPECT_FALSE(
        s.find(QStringLiteral("sectionBody"), s.find(QStringLiteral("visitDetailsSection")))->isVisible());
    EXPECT_FALSE(s.find(QStringLiteral("saveButton"))->isEnabled());

    s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔 新宿本店"));
    s.type(QStringLiteral("latitudeField"), QStringLiteral("35.6965"));
    // A latitude alone does not count as a position; the save stays blocked until the longitude is
    // also typed.
    EXPECT_EQ(s.find(QStringLiteral("saveBarText"))->property("text").toString(),
              QStringLiteral("未入力: 位置"));
    s.type(QStringLiteral("longitudeField"), QStringLiteral("139.6950"));
    ASSERT_TRUE(s.find(QStringLiteral("saveButton"))->isEnabled());

    s.clickNamed(QStringLiteral("saveButton"));
    QQuickItem *error = s.find(QStringLiteral("saveError"));
    // The controller refuses the save for lack of a base. The error shows inside the sheet, which
    // keeps its fields and stays open, and nothing is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, sceneWaitMs));
    EXPECT_EQ(error->property("text").toString(),
              QStringLiteral("保存に失敗しました: Base location is not set."));
    EXPECT_TRUE(s.isOpen(s.recordSheet()));
    EXPECT_EQ(s.textOf(QStringLiteral("nameField")), QStringLiteral("麺屋 翔 新宿本店"));
    EXPECT_TRUE(s.find(QStringLiteral("saveButton"))->isEnabled());
    EXPECT_EQ(s.find(QStringLiteral("saveButton"))->property("text").toString(), QStringLiteral("保存する"));
    EXPECT_TRUE(s.data.store.log.isEmpty());
    EXPECT_TRUE(s.data.controller.records().isEmpty());
    EXPECT_EQ(s.messageShown(), QString());
}

TEST_F(RegisterTabTest, NoShopFoundThenABuildingIsRecordedUnderTheShopName)
{
    RegisterScene &s = open(eastBase());
    // The query's outer spaces are trimmed before it is quoted in the empty-state line.
    s.searchFor(QStringLiteral("  麺屋 翔  "));
    s.answerSearches(mock);
    EXPECT_EQ(s.find(QStringLiteral("searchMessage"))->property("text").toString(),
              QStringLiteral("候補が見つかりません。手入力で登録できます。"));
    EXPECT_EQ(s.find(QStringLiteral("emptyCandidatesText"))->property("text").toString(),
              QStringLiteral("「麺屋 翔」の店舗候補は見つかりませんでした。"));
    EXPECT_EQ(s.find(QStringLiteral("emptyBaseLine"))->property("text").toString(),
              QStringLiteral("基準地点: 新宿オフィス"));
    EXPECT_FALSE(s.find(QStringLiteral("radarCard"))->isVisible());

    s.type(QStringLiteral("buildingSearchField"), QStringLiteral("西新宿2"));
    // Return in the building field submits it as a second call with the baseLocation purpose, and
    // its button stays disabled until that call is answered.
    QTest::keyClick(&s.view, Qt::Key_Return);
    ASSERT_EQ(s.data.search.calls.size(), 2);
    EXPECT_EQ(s.data.search.calls[1].purpose, SearchPurpose::baseLocation);
    EXPECT_FALSE(s.find(QStringLiteral("buildingSearchButton"))->isEnabled());
    s.answerSearches(mock);
    const QList<QQuickItem *> tiles = s.numbered(QStringLiteral("buildingTile_"));
    ASSERT_EQ(tiles.size(), s.data.controller.buildingCandidates().size());
    ASSERT_FALSE(tiles.isEmpty());
    const Place building = s.data.controller.buildingCandidates().first();
    EXPECT_EQ(s.find(QStringLiteral("buildingNote"), tiles[0])->property("text").toString(),
              QStringLiteral("店舗名は「麺屋 翔」を使い、建物名・座標・階数候補を引き継いで記録します。"));

    // Using a building opens the candidate sheet with the trimmed shop query as the name.
    s.click(s.find(QStringLiteral("useBuildingButton"), tiles[0]));
    ASSERT_TRUE(s.waitOpened(s.recordSheet()));
    EXPECT_EQ(s.find(QStringLiteral("sheetTitle"))->property("text").toString(),
              QStringLiteral("候補から記録"));
    EXPECT_EQ(s.textOf(QStringLiteral("nameField")), QStringLiteral("麺屋 翔"));
    s.clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(s.waitClosed(s.recordSheet()));

    const Place stored = s.data.storedPlaces().first();
    // The stored place follows buildPlaceFromBuildingCandidate: the ids are prefixed, the building
    // name falls back to the candidate's name, and the category is cleared.
    EXPECT_EQ(stored.id(), QStringLiteral("manual-building-") + building.id());
    EXPECT_EQ(stored.providerPlaceId(), QStringLiteral("manual-building-") + building.providerPlaceId());
    EXPECT_EQ(stored.name(), QStringLiteral("麺屋 翔"));
    EXPECT_EQ(stored.buildingName(),
              building.buildingName().isEmpty() ? building.name() : building.buildingName());
    EXPECT_EQ(stored.category(), QString());
    EXPECT_EQ(stored.lat(), building.lat());
    EXPECT_EQ(recordPlace(s.data.storedRecords().first()).id(), stored.id());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return s.messageShown() == QStringLiteral("ランチ記録を保存しました。"); }, sceneWaitMs));

    // A new lunch search clears the buildings; the building field keeps its text.
    s.searchFor(QStringLiteral("つけ麺 翔"));
    EXPECT_TRUE(s.numbered(QStringLiteral("buildingTile_")).isEmpty());
    EXPECT_EQ(s.textOf(QStringLiteral("buildingSearchField")), QStringLiteral("西新宿2"));
    // The pending call is answered so that no search is left waiting when the test ends.
    s.answerSearches(mock);
}

TEST_F(RegisterTabTest, SearchFieldRules)
{
    RegisterScene &s = open(eastBase());
    // Blank: nothing is asked and nothing changes.
    s.searchFor(QStringLiteral(" \u3000 "));
    EXPECT_TRUE(s.data.search.calls.isEmpty());
    EXPECT_EQ(s.tabState()->property("lastQuery").toString(), QString());

    // Enter searches, the switch's value is passed.
    s.click(s.find(QStringLiteral("switchControl"), s.find(QStringLiteral("walkRadiusSwitch"))));
    s.type(QStringLiteral("searchField"), QStringLiteral("curry"));
    QTest::keyClick(&s.view, Qt::Key_Return);
    ASSERT_EQ(s.data.search.calls.size(), 1);
    EXPECT_FALSE(s.data.search.calls[0].limitToWalkRadius);
    EXPECT_EQ(s.tabState()->property("lastQuery").toString(), QStringLiteral("curry"));
    // Enter is not held back while a search runs; the later answer is what shows.
    QTest::keyClick(&s.view, Qt::Key_Return);
    ASSERT_EQ(s.data.search.calls.size(), 2);
    s.answerSearches(mock);
    EXPECT_EQ(s.tileTitles(), QStringList{QStringLiteral("Stride Curry Express")});
    EXPECT_EQ(s.selectedTiles(), QList<int>{0});
}

TEST_F(RegisterTabTest, WithoutABaseTheSwitchIsOffLimitsButStillPassed)
{
    RegisterScene &s = open(std::nullopt);
    QQuickItem *walkSwitch = s.find(QStringLiteral("walkRadiusSwitch"));
    // With no base the switch is disabled but still checked, and a click leaves it checked.
    EXPECT_FALSE(walkSwitch->isEnabled());
    EXPECT_TRUE(walkSwitch->property("checked").toBool());
    s.click(s.find(QStringLiteral("switchControl"), walkSwitch));
    EXPECT_TRUE(walkSwitch->property("checked").toBool());

    s.searchFor(QStringLiteral("西新宿"));
    ASSERT_EQ(s.data.search.calls.size(), 1);
    EXPECT_TRUE(s.data.search.calls[0].limitToWalkRadius);
    EXPECT_EQ(s.data.search.calls[0].baseLocation, std::nullopt);
    s.answerSearches(mock);

    // No distance tags, and the camera goes to the place itself at zoom 16.
    for (int row = 0; row < 4; ++row) {
        for (const QString &tag : tagsOf(row))
            EXPECT_FALSE(tag.endsWith(QStringLiteral("m from base"))) << tag.toStdString();
    }
    const Place first = s.data.controller.searchResults().first();
    // Without a base the camera centres on the first place at zoom 16 instead of fitting two
    // points.
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera()->zoom() == 16.0; }, sceneWaitMs));
    EXPECT_NEAR(camera()->latitude(), first.lat(), 1e-9);
    EXPECT_NEAR(camera()->longitude(), first.lng(), 1e-9);
    // The radar needs a base.
    EXPECT_TRUE(s.find(QStringLiteral("radarEmptyText"))->isVisible());
}

TEST_F(RegisterTabTest, DragsOverTheMapPanTheMapNotThePage)
{
    // A 900 px high window makes the page scroll, so a drag could move either the page or the map.
    RegisterScene &s = open(eastBase(), 1300, 900);
    s.searchFor(QStringLiteral("西新宿"));
    s.answerSearches(mock);
    QQuickItem *map = s.find(QStringLiteral("candidateMap"));
    s.scrollTo(map, 200);
    const double pageY = s.tab()->property("contentY").toDouble();
    const double latitude = camera()->latitude();

    const QPoint from = s.centreOf(map);
    // The pointer moves over the map first, and the scene settles before the press.
    QTest::mouseMove(&s.view, from);
    s.settle();
    QTest::mousePress(&s.view, Qt::LeftButton, {}, from);
    // Eight moves of 15 px drag the pointer 120 px upward, and the release lands at that same
    // point.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&s.view, from + QPoint(0, -15 * step));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, from + QPoint(0, -120));
    s.settle();
    // Dragging upward pans the map so that the centre moves south, giving a lower latitude, while
    // the page's contentY is unchanged.
    EXPECT_LT(camera()->latitude(), latitude);
    EXPECT_EQ(s.tab()->property("contentY").toDouble(), pageY);
}

TEST_F(RegisterTabTest, EveryControlOnTheWayOfTheTabKeyHasAName)
{
    RegisterScene &s = open(eastBase());
    s.searchFor(QStringLiteral("西新宿"));
    s.answerSearches(mock);
    s.click(s.input(QStringLiteral("searchField")));
    QQuickItem *first = s.view.activeFocusItem();
    QStringList names;
    QStringList unnamed;
    // Tab is pressed until focus comes back to the search field, at most 60 times, so the loop
    // ends even if focus never cycles. Each focused item's accessible name is recorded, and the
    // class names of unnamed items are listed.
    for (int step = 0; step < 60; ++step) {
        QQuickItem *focused = s.view.activeFocusItem();
        QAccessibleInterface *accessible = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        names.append(name);
        if (name.isEmpty())
            unnamed.append(focused ? QString::fromLatin1(focused->metaObject()->className())
                                   : QStringLiteral("-"));
        s.key(Qt::Key_Tab);
        if (s.view.activeFocusItem() == first)
            break;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(' ')).toStdString();
    // The way passes the search controls and every tile with its button.
    for (const QString &name :
         {QStringLiteral("店舗名 / カテゴリ / 住所"),
          QStringLiteral("基準地点から片道徒歩45分圏内で絞り込む"), QStringLiteral("検索"),
          QStringLiteral("手入力登録"), QStringLiteral("検索デバッグ表示を有効にする")}) {
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    }
    // Each candidate contributes two stops to the way: its tile, named after the place, and its
    // record button.
    for (const Place &result : s.data.controller.searchResults()) {
        EXPECT_TRUE(names.contains(result.name())) << result.name().toStdString();
        EXPECT_TRUE(names.contains(result.name() + QStringLiteral(" をこの候補で記録")))
            << result.name().toStdString();
    }
}

TEST_F(RegisterTabTest, MockCandidatesHaveNoDebugTools)
{
    RegisterScene &s = open(eastBase());
    // Debug is switched on before searching, yet the mock tiles show neither the summary nor the
    // button.
    s.click(s.find(QStringLiteral("checkControl"), s.find(QStringLiteral("debugCheck"))));
    EXPECT_TRUE(s.tabState()->property("showDebug").toBool());
    s.searchFor(QStringLiteral("西新宿"));
    s.answerSearches(mock);
    for (QQuickItem *tile : s.numbered(QStringLiteral("candidateTile_"))) {
        EXPECT_FALSE(s.find(QStringLiteral("debugSummary"), tile)->isVisible());
        EXPECT_FALSE(s.find(QStringLiteral("debugButton"), tile)->isVisible());
    }
}

} // namespace
} // namespace noonstride::test
