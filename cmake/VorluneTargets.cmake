# One static library per source folder, made of every .cpp in it, so a folder
# only needs new files to grow.
function(vorlune_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        vorlune_precompile(${name} core)
    else()
        add_library(${name} INTERFACE ${headers})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Headers most sources of a kind include, compiled once per target: `core` (Qt Core
# and the standard library), `widgets` (and Qt Widgets), `test` and `widget-test`
# (and GoogleTest). X11 headers never go in: their macros clash with Qt's names.
set(vorlune_core_headers <QByteArray> <QDateTime> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
    <QObject> <QString> <QStringList> <QVariant> <algorithm> <functional> <memory> <optional> <vector>)
set(vorlune_widgets_headers ${vorlune_core_headers} <QApplication> <QHBoxLayout> <QLabel> <QPainter>
    <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
set(vorlune_test_headers ${vorlune_core_headers} <gmock/gmock.h> <gtest/gtest.h>)
set(vorlune_widget-test_headers ${vorlune_widgets_headers} <gmock/gmock.h> <gtest/gtest.h>)

function(vorlune_precompile target kind)
    if(VORLUNE_PCH)
        target_precompile_headers(${target} PRIVATE ${vorlune_${kind}_headers})
    endif()
endfunction()
