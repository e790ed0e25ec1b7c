# The Noonstride QML module, backed by the App library. Included from src/CMakeLists.txt because
# qt_add_qml_module must run in the directory that defines its backing target.
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2)

set(noonstride_qml_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui/qml)
set(noonstride_qml_files
    ui/qml/Main.qml
    ui/qml/Theme.qml
    ui/qml/SectionCard.qml
    ui/qml/Tag.qml
    ui/qml/radar/CandidateRadar.qml
    ui/qml/radar/RadarBlip.qml
    ui/qml/radar/RadarLegend.qml
    ui/qml/LoadingPage.qml
    ui/qml/AppRoot.qml
    ui/qml/BusyRing.qml
    ui/qml/ConfirmDialog.qml
    ui/qml/LoadFailedPage.qml
    ui/qml/NoonstrideHome.qml
    ui/qml/HomeHeader.qml
    ui/qml/NavigationRail.qml
    ui/qml/NavigationBar.qml
    ui/qml/NavigationDestination.qml
    ui/qml/BaseLocationTab.qml
    ui/qml/RegisterTab.qml
    ui/qml/MapTab.qml
    ui/qml/RecordsTab.qml
    ui/qml/MapMarker.qml
    ui/qml/CandidateMap.qml
    ui/qml/NoonstrideSignInScreen.qml
    ui/qml/HeroPanel.qml
    ui/qml/HeroFeature.qml
    ui/qml/SignInCard.qml
    ui/qml/GoogleSignInAction.qml
    ui/qml/SignInBackground.qml
    ui/qml/BackdropOrb.qml)
file(GLOB noonstride_icon_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/assets/icons/*.svg)
set_source_files_properties(ui/qml/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
# Every QML file sits at the top of the module (qrc:/qt/qml/Noonstride/<File>.qml), whatever its folder
# in the source tree, so that the types see each other without imports.
foreach(file IN LISTS noonstride_qml_files)
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
foreach(file IN LISTS noonstride_icon_files)
    get_filename_component(name ${file} NAME)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS icons/${name})
endforeach()

qt_add_qml_module(App
    URI Noonstride
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    QML_FILES ${noonstride_qml_files}
    RESOURCES ${noonstride_icon_files})
target_link_libraries(App PUBLIC Qt6::Quick Qt6::QuickControls2)

# Code generated from QML is Qt's, not ours: keep our warning set (and -Werror) off it.
get_target_property(noonstride_app_sources App SOURCES)
foreach(source IN LISTS noonstride_app_sources)
    if(source MATCHES "/\\.rcc/|_qmltyperegistrations\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-w")
    endif()
endforeach()
