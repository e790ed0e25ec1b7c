// The Map tab over the real home screen and controller (in-memory store): the selection shown on the
// summary, the ranking, the radar and the map; the camera moved only by picking a place; deleting a
// place's records; the two modes; the width breakpoints; pictures in both layouts.
#include "shell_scene.h"
#include "tabs/lunch_fixtures.h"
#include "ui/tabs/map/map_tab_state.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <functional>

namespace noonstride::test {
namespace {

class MapTabTest : public ::testing::Test
{
protected:
    // The offscreen platform gets the software renderer, which
    // TheSoftwareRendererGetsNoLayersAndNoShaderEffects asserts.
    static void SetUpTestSuite()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // The scene is destroyed before the check so that warnings raised while it is torn down are
    // caught too.
    void TearDown() override
    {
        scene.reset();
        EXPECT_TRUE(recorder.warnings().isEmpty()) << recorder.warnings().join('\n').toStdString();
    }

    // The home screen on the Map tab over the realistic log (or the given state).
    ShellScene &open(int width = 1300, int height = 1200)
    {
        const BaseLocation base = officeBase();
        return open(base, lunchRecords(base), width, height);
    }
    // Without a base nothing is stored for it; places are always stored, and records are stored as
    // given, whatever base they name.
    ShellScene &open(const std::optional<BaseLocation> &base, const QList<LunchChallengeRecord> &records,
                     int width = 1300, int height = 1200)
    {
        scene = std::make_unique<ShellScene>();
        if (base)
            scene->data.storeBase(*base);
        scene->data.storePlaces(lunchPlaces());
        scene->data.storeRecords(records);
        // A remembered account lets the shell start signed in and reach the home screen.
        scene->start({.rememberedAccount = GoogleAccount{.id = QStringLiteral("g-1"),
                                                         .email = QStringLiteral("hanako@example.com"),
                                                         .displayName = QStringLiteral("Hanako"),
                                                         .idToken = QStringLiteral("t")},
                      .width = width,
                      .height = height});
        EXPECT_TRUE(scene->waitForScreen(QStringLiteral("home")));
        // At 1080 px and wider the tab is reached through the rail, below that through the bar.
        // The default width of 1300 uses the rail, which the mode test relies on when it clicks
        // rail_Records.
        scene->clickNamed(width >= 1080 ? QStringLiteral("rail_Map") : QStringLiteral("bar_Map"));
        return *scene;
    }

    QQuickItem *tab() const { return scene->find(QStringLiteral("mapTab")); }
    // The state is found as a child object of the tab item.
    MapTabState *state() const { return tab()->findChild<MapTabState *>(); }
    MapCamera *camera() const { return state()->camera(); }
    // A missing item fails the test but is still returned as null.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = scene->find(name, tab());
        EXPECT_NE(found, nullptr) << "no item " << name.toStdString();
        return found;
    }
    // A missing item counts as not shown.
    bool shown(const QString &name) const
    {
        const QQuickItem *found = scene->find(name, tab());
        return found && found->isVisible();
    }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    // The confirmation dialog, and a named item of it (its title, message and buttons).
    QObject *dialog() const
    {
        return tab()->findChild<QObject *>(QStringLiteral("deletePlaceRecordsDialog"));
    }
    bool dialogOpen() const { return dialog()->property("opened").toBool(); }
    // The search starts at the content item's parent, so items beside the content are found as
    // well as items inside it.
    QQuickItem *dialogItem(const QString &name) const
    {
        auto *content = dialog()->property("contentItem").value<QQuickItem *>();
        QQuickItem *found = scene->find(name, content->parentItem());
        EXPECT_NE(found, nullptr) << "no dialog item " << name.toStdString();
        return found;
    }
    // Returns an empty string while the bar is hidden or absent; the waits poll for a non-empty
    // result.
    QString messageShown() const
    {
        QQuickItem *bar = scene->find(QStringLiteral("transientMessage"));
        return bar && bar->isVisible()
                   ? scene->find(QStringLiteral("transientMessageText"))->property("text").toString()
                   : QString();
    }
    // The ranking rows the list view shows, in order, with their selection: "p-ramen*" for the selected
    // one. Rows it keeps for reuse are not among them.
    // The ranking rows, read with the list scrolled to its end (rows are made only when they are on screen).
    QStringList rankingRows() const
    {
        QMetaObject::invokeMethod(tab(), "positionViewAtEnd");
        scene->settle();
        QStringList ids;
        // itemAtIndex gives null for rows that have no delegate, and those are skipped, so the
        // list can be shorter than count.
        for (int row = 0; row < tab()->property("count").toInt(); ++row) {
            QQuickItem *tile = nullptr;
            QMetaObject::invokeMethod(tab(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile),
                                      Q_ARG(int, row));
            if (tile)
                ids.append(tile->property("placeId").toString() +
                           (tile->property("isSelected").toBool() ? QStringLiteral("*") : QString()));
        }
        return ids;
    }
    // The ranking as decided by the tab's state, with the first place marked selected.
    QStringList rankedWithFirstSelected() const
    {
        QStringList ids;
        for (const SharedPlaceEntry &entry : state()->entries())
            ids.append(entry.place.id() + (ids.isEmpty() ? QStringLiteral("*") : QString()));
        return ids;
    }
    // Depth-first search that matches objectName by prefix and skips hidden children along with
    // everything under them.
    static void collect(QQuickItem *from, const QString &prefix, QList<QQuickItem *> &found)
    {
        for (QQuickItem *child : from->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->objectName().startsWith(prefix))
                found.append(child);
            collect(child, prefix, found);
        }
    }
    // The pin of the place of that name on the street map.
    QQuickItem *pin(const QString &name) const
    {
        QList<QQuickItem *> markers;
        collect(item(QStringLiteral("placeMap")), QStringLiteral("candidateMarker"), markers);
        for (QQuickItem *marker : markers) {
            if (const QQuickItem *label = scene->find(QStringLiteral("markerLabel"), marker);
                label && label->property("text").toString() == name)
                return marker;
        }
        return nullptr;
    }
    // The radar's selected dot: the header names it.
    QString radarTitle() const { return text(QStringLiteral("radarHeaderTitle")); }
    // Coordinates must match within 1e-6 degrees and zoom within 1e-9.
    bool cameraAt(double latitude, double longitude, double zoom) const
    {
        return std::abs(camera()->latitude() - latitude) < 1e-6 &&
               std::abs(camera()->longitude() - longitude) < 1e-6 && std::abs(camera()->zoom() - zoom) < 1e-9;
    }

    // Members are destroyed in reverse order, so the recorder outlives the scene.
    WarningRecorder recorder;
    std::unique_ptr<ShellScene> scene;
};

TEST_F(MapTabTest, TheFirstRankedPlaceIsShownSelectedWithoutMovingTheCamera)
{
    open();
    const BaseLocation base = officeBase();
    EXPECT_EQ(text(QStringLiteral("baseBannerText")), QStringLiteral("基準値: 本社"));
    EXPECT_EQ(text(QStringLiteral("summaryName")), QStringLiteral("麺処 西新宿"));
    // Three visits: the ramen shop ranks first.
    ASSERT_EQ(state()->entries().value(0).place.id(), QStringLiteral("p-ramen"));
    const QStringList rows = rankingRows();
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows, rankedWithFirstSelected().mid(0, rows.size()));
    EXPECT_EQ(radarTitle(), QStringLiteral("Tracking 麺処 西新宿"));
    EXPECT_TRUE(shown(QStringLiteral("selectionLine")));
    // With no pick, the camera stays on the base at zoom 15.5, not the 16 that a pick uses.
    EXPECT_TRUE(cameraAt(base.lat(), base.lng(), 15.5));
    // The figures: the "Records" chip counts every record at the base.
    const QQuickItem *places = item(QStringLiteral("metric_Places"));
    // const_cast lets the const pointer be passed to find. The expected figures come from the
    // fixture log.
    EXPECT_EQ(scene->find(QStringLiteral("metricValue"), const_cast<QQuickItem *>(places))->property("text"),
              "6");
    EXPECT_EQ(
        scene->find(QStringLiteral("metricValue"), item(QStringLiteral("metric_Records")))->property("text"),
        "11");
}

TEST_F(MapTabTest, ARankingRowARadarDotAndAPinEachSelectAndMoveTheCamera)
{
    open();
    const QList<Place> places = lunchPlaces();
    // The id must exist in lunchPlaces, because find_if's result is dereferenced unchecked.
    const auto placeNamed = [&](const char *id) {
        return *std::find_if(places.cbegin(), places.cend(),
                             [&](const Place &place) { return place.id() == QLatin1String(id); });
    };

    // A pin.
    const Place curry = placeNamed("p-curry");
    QQuickItem *curryPin = pin(curry.name());
    ASSERT_NE(curryPin, nullptr);
    scene->click(curryPin);
    EXPECT_EQ(text(QStringLiteral("summaryName")), curry.name());
    EXPECT_TRUE(cameraAt(curry.lat(), curry.lng(), 16));

    // A radar dot: the blip of the place's index in the list handed to the radar.
    const Place thai = placeNamed("p-thai");
    const QVariantList shownPlaces = state()->places();
    // Blips are named by their index in the state's places list, so the index is found by the thai
    // place's id.
    const auto thaiIndex =
        std::find_if(shownPlaces.cbegin(), shownPlaces.cend(),
                     [&](const QVariant &place) {
                         return place.toMap().value(QStringLiteral("id")).toString() == thai.id();
                     }) -
        shownPlaces.cbegin();
    scene->click(
        scene->find(QStringLiteral("radarBlipDot"), item(QStringLiteral("radarBlip%1").arg(thaiIndex))));
    EXPECT_EQ(text(QStringLiteral("summaryName")), thai.name());
    EXPECT_EQ(radarTitle(), QStringLiteral("Tracking ") + thai.name());
    EXPECT_TRUE(cameraAt(thai.lat(), thai.lng(), 16));

    // A ranking row, brought into view first.
    QMetaObject::invokeMethod(tab(), "positionViewAtEnd");
    scene->settle();
    const Place bakery = placeNamed("p-bakery");
    scene->click(item(QStringLiteral("rankTile_p-bakery")));
    EXPECT_TRUE(rankingRows().contains(QStringLiteral("p-bakery*")));
    EXPECT_EQ(state()->selectedPlaceId().toString(), bakery.id());
    EXPECT_TRUE(cameraAt(bakery.lat(), bakery.lng(), 16));
}

TEST_F(MapTabTest, DeletingTheSelectedPlacesRecordsSelectsTheNext)
{
    open();
    scene->click(item(QStringLiteral("deletePlaceRecordsButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogOpen(); }, sceneWaitMs));
    EXPECT_EQ(dialogItem(QStringLiteral("confirmTitle"))->property("text").toString(),
              QStringLiteral("麺処 西新宿 の記録を削除しますか？"));
    EXPECT_EQ(dialogItem(QStringLiteral("confirmMessage"))->property("text").toString(),
              QStringLiteral("この基準地点に紐づく 3 件の記録を削除します。削除後は元に戻せません。"));
    scene->click(dialogItem(QStringLiteral("confirmButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messageShown().isEmpty(); }, sceneWaitMs));
    EXPECT_EQ(messageShown(), QStringLiteral("3 件の記録を削除しました。"));
    EXPECT_EQ(text(QStringLiteral("summaryName")), QStringLiteral("そば処 都庁前"));
    EXPECT_EQ(rankingRows().value(0), QStringLiteral("p-soba*"));
    // A place with no records left at the base has no pin.
    EXPECT_EQ(pin(QStringLiteral("麺処 西新宿")), nullptr);
}

TEST_F(MapTabTest, EditingTheLatestRecordGoesThroughTheSheet)
{
    open();
    scene->click(item(QStringLiteral("editLatestRecordButton")));
    SheetRequest *sheet = state()->recordSheet();
    ASSERT_TRUE(sheet->isOpen());
    // The latest visit of the first-ranked place.
    EXPECT_EQ(sheet->arguments().value(QStringLiteral("recordId")).toString(), QStringLiteral("r-1"));
    QObject *sheetPopup = tab()->findChild<QObject *>(QStringLiteral("recordSheet"));
    ASSERT_TRUE(scene->waitOpened(sheetPopup));
    scene->type(QStringLiteral("timeLimitField"), QStringLiteral("45"));
    scene->clickNamed(QStringLiteral("saveButton"));
    ASSERT_TRUE(scene->waitClosed(sheetPopup));
    EXPECT_TRUE(QTest::qWaitFor([&] { return messageShown() == QStringLiteral("記録を更新しました。"); },
                                sceneWaitMs));
    // The edit is checked in the store, not only in the tab.
    const QList<LunchChallengeRecord> stored = scene->data.storedRecords();
    const auto saved = std::find_if(stored.cbegin(), stored.cend(), [](const LunchChallengeRecord &record) {
        return record.id() == QStringLiteral("r-1");
    });
    ASSERT_NE(saved, stored.cend());
    EXPECT_EQ(saved->timeLimitMinutes(), 45);
}

TEST_F(MapTabTest, SwitchingModesKeepsTheMapWhereItWas)
{
    open();
    scene->click(pin(QStringLiteral("そば処 都庁前")));
    QQuickItem *map = item(QStringLiteral("placeMap"));
    // The camera's position after the pick, to compare once modes and tabs have changed.
    const double latitude = camera()->latitude();
    const double zoom = camera()->zoom();
    const QString myMapSubtitle = QStringLiteral("現在の基準値で記録したお店をマップで振り返ります。");

    scene->clickNamed(QStringLiteral("modeCard_1"));
    EXPECT_TRUE(shown(QStringLiteral("nearbyText")));
    // Mode 1 hides the my-map view and the ranking card.
    EXPECT_FALSE(shown(QStringLiteral("myMapView")));
    EXPECT_FALSE(shown(QStringLiteral("rankingCard")));
    EXPECT_TRUE(rankingRows().isEmpty());
    EXPECT_TRUE(item(QStringLiteral("modeCard_1"))->property("selected").toBool());
    EXPECT_FALSE(
        scene
            ->findVisibleText(
                QStringLiteral("基準値から徒歩15分圏内に登録したユーザーのお店をまとめて表示します。"), tab())
            .isEmpty());

    scene->clickNamed(QStringLiteral("modeCard_0"));
    // The same map item instance comes back rather than a rebuilt one.
    EXPECT_EQ(item(QStringLiteral("placeMap")), map);
    EXPECT_EQ(camera()->latitude(), latitude);
    EXPECT_EQ(camera()->zoom(), zoom);
    EXPECT_FALSE(scene->findVisibleText(myMapSubtitle, tab()).isEmpty());
    EXPECT_EQ(rankingRows().size(), 6);
    // And so does another tab.
    scene->clickNamed(QStringLiteral("rail_Records"));
    scene->clickNamed(QStringLiteral("rail_Map"));
    // Leaving the tab keeps the camera and the selection as well.
    EXPECT_EQ(camera()->latitude(), latitude);
    EXPECT_EQ(text(QStringLiteral("summaryName")), QStringLiteral("そば処 都庁前"));
}

TEST_F(MapTabTest, ModeCardsWorkFromTheKeyboard)
{
    open();
    item(QStringLiteral("modeCard_0"))->forceActiveFocus(Qt::TabFocusReason);
    // Right moves to the next mode card and selects it, while Tab only moves focus; Left goes back
    // to mode 0.
    scene->key(Qt::Key_Right);
    EXPECT_EQ(state()->mode(), 1);
    scene->key(Qt::Key_Tab);
    EXPECT_TRUE(item(QStringLiteral("modeCard_1"))->hasActiveFocus());
    scene->key(Qt::Key_Left);
    EXPECT_EQ(state()->mode(), 0);
    item(QStringLiteral("modeCard_1"))->forceActiveFocus(Qt::TabFocusReason);
    // Space selects the focused card.
    scene->key(Qt::Key_Space);
    EXPECT_EQ(state()->mode(), 1);
}

TEST_F(MapTabTest, BreakpointsOfTheModeCardsAndOfTheMapBesideTheRadar)
{
    open(1000, 1200);
    QQuickItem *selector = item(QStringLiteral("modeSelector"));
    QQuickItem *overview = item(QStringLiteral("mapOverview"));
    // What the window adds around each part in the narrow layout.
    const int selectorMargin = 1000 - int(selector->width());
    const int overviewMargin = 1000 - int(overview->width());
    const struct
    {
        QQuickItem *part;
        int margin;
        int width;
        bool sideBySide;
    } cases[] = {
        {overview, overviewMargin, 900, true},
        {overview, overviewMargin, 899, false},
        {selector, selectorMargin, 640, true},
        {selector, selectorMargin, 639, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.part->objectName().toStdString() << " " << c.width);
        scene->resize(c.width + c.margin, 1200);
        ASSERT_EQ(c.part->width(), c.width);
        if (c.part == overview) {
            const QQuickItem *map = item(QStringLiteral("mapFrame"));
            const QQuickItem *radar = item(QStringLiteral("placeRadar"));
            EXPECT_EQ(map->y() == radar->y(), c.sideBySide);
            // Side by side, map and radar are 420 high with widths in a 3:2 ratio; stacked, both
            // are 320 high and equally wide.
            EXPECT_EQ(map->height(), c.sideBySide ? 420 : 320);
            EXPECT_EQ(radar->height(), c.sideBySide ? 420 : 320);
            if (c.sideBySide)
                EXPECT_NEAR(map->width() / radar->width(), 1.5, 1e-9);
            else
                EXPECT_EQ(map->width(), radar->width());
        } else {
            const QQuickItem *mine = item(QStringLiteral("modeCard_0"));
            const QQuickItem *nearby = item(QStringLiteral("modeCard_1"));
            EXPECT_EQ(mine->y() == nearby->y(), c.sideBySide);
            EXPECT_EQ(mine->width(), nearby->width());
        }
    }
}

TEST_F(MapTabTest, WithoutABaseOrWithoutRecordsItSaysWhatToDo)
{
    open(std::nullopt, {});
    EXPECT_TRUE(shown(QStringLiteral("noBaseText")));
    EXPECT_EQ(text(QStringLiteral("noBaseText")),
              QStringLiteral("先に「Base」タブで基準値を設定してください。"));
    EXPECT_FALSE(shown(QStringLiteral("modeSelector")));
    EXPECT_FALSE(shown(QStringLiteral("rankingCard")));
    scene.reset();

    // Records of another base only.
    const BaseLocation other = officeBase(QStringLiteral("base-2"));
    // An office base with records of base-2 only: the map item is not created at all.
    open(officeBase(), lunchRecords(other));
    EXPECT_TRUE(shown(QStringLiteral("noEntriesText")));
    EXPECT_FALSE(shown(QStringLiteral("mapOverview")));
    EXPECT_FALSE(shown(QStringLiteral("rankingCard")));
    EXPECT_EQ(scene->find(QStringLiteral("placeMap"), tab()), nullptr);
}

// The software renderer draws no shader effects and redraws every layer on every frame, so that a layer
// per card and per pin made every frame of the tab cost a full redraw. There the cards and the map's pins
// have neither, and a frame costs only what changed in it. The one layer left is the selection line's:
// that renderer draws a shape unclipped without one.
TEST_F(MapTabTest, TheSoftwareRendererGetsNoLayersAndNoShaderEffects)
{
    open();
    ASSERT_EQ(scene->view.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QList<QQuickItem *> markers;
    collect(item(QStringLiteral("placeMap")), QStringLiteral("candidateMarker"), markers);
    // At least three visible pins, so the pins are really covered by the check.
    ASSERT_GE(markers.size(), 3);
    QStringList offending;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *from) {
        for (QQuickItem *child : from->childItems()) {
            // The selection line and everything under it are skipped, because it keeps its layer.
            if (!child->isVisible() || child->objectName() == QLatin1String("selectionLine"))
                continue;
            // layer.enabled is a grouped property, so it is read through QQmlProperty; the two
            // shader-effect types are matched by class name.
            if (QQmlProperty(child, QStringLiteral("layer.enabled")).read().toBool() ||
                child->inherits("QQuickShaderEffect") || child->inherits("QQuickShaderEffectSource"))
                offending.append(QString::fromLatin1(child->metaObject()->className()) + u' ' +
                                 child->objectName());
            visit(child);
        }
    };
    // The whole window is walked, not only the tab.
    visit(scene->view.contentItem());
    EXPECT_TRUE(offending.isEmpty()) << offending.join(u'\n').toStdString();
}

// Pictures of the tab over the realistic log, in both layouts. Saved when NOONSTRIDE_SCREENSHOT_DIR
// names a folder.
TEST_F(MapTabTest, RendersInBothLayouts)
{
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    struct Shot
    {
        int width;
        int height;
        const char *file;
    };
    // Each shot opens a fresh scene at its size and resets it before the next.
    for (const Shot shot : {Shot{1300, 1100, "map-wide.png"}, Shot{760, 1300, "map-narrow.png"}}) {
        SCOPED_TRACE(shot.file);
        open(shot.width, shot.height);
        const QImage image = scene->grab();
        ASSERT_FALSE(image.isNull());
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(shot.file))));
            // A second picture is taken with the ranking scrolled to its end.
            QMetaObject::invokeMethod(tab(), "positionViewAtEnd");
            scene->settle();
            const QString scrolled = QString::fromLatin1(shot.file).replace(".png", "-ranking.png");
            EXPECT_TRUE(scene->grab().save(QDir(folder).filePath(scrolled)));
        }
        scene.reset();
    }
}

} // namespace
} // namespace noonstride::test
