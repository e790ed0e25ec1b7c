# The Noonstride QML module, backed by the App library. Included from src/CMakeLists.txt, after every
# feature folder has listed its QML files, because qt_add_qml_module must run in the directory that
# defines its backing target.
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick QuickControls2)

get_property(noonstride_qml_paths GLOBAL PROPERTY NOONSTRIDE_QML_FILES)
set(noonstride_qml_files)
foreach(path IN LISTS noonstride_qml_paths)
    file(RELATIVE_PATH file ${CMAKE_CURRENT_SOURCE_DIR} ${path})
    list(APPEND noonstride_qml_files ${file})
endforeach()
# The icons of assets/icons/ that the screens use, by name.
set(noonstride_icons
    bug building calendar check check_circle chevron_down chevron_left chevron_right clock close
    delete edit edit_location group info login logout map_filled map_outlined medal navigation
    pin_add_filled pin_add_outlined pin_filled pin_outlined place radar receipt refresh route search
    store trophy_filled trophy_outlined)
set(noonstride_icon_files)
foreach(icon IN LISTS noonstride_icons)
    list(APPEND noonstride_icon_files ../assets/icons/${icon}.svg)
endforeach()
set_source_files_properties(ui/common/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
# Every QML file sits at the top of the module (qrc:/qt/qml/Noonstride/<File>.qml), whatever its feature
# folder, so that the types see each other without imports.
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

# The controls' style and colours for the whole program, read by Qt Quick Controls at start.
qt_add_resources(App noonstride_controls_style
    PREFIX /
    BASE ui/common
    FILES ui/common/qtquickcontrols2.conf)

# Code generated from QML is Qt's, not ours: keep our warning set (and -Werror) off it.
get_target_property(noonstride_app_sources App SOURCES)
foreach(source IN LISTS noonstride_app_sources)
    if(source MATCHES "/\\.rcc/|_qmltyperegistrations\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-w")
    endif()
endforeach()
