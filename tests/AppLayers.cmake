# Checks that the application's plain layers stay free of widgets: no file
# under app/archive, app/sheet, app/print or app/platform includes a Qt
# Widgets header, a print or page set-up dialog, or a header of
# app/windows. The print-dialog interface (app/print/PrintDialogs.h) is the
# one seam through which printing reaches a dialog.
#   cmake -DAPP_DIR=<app> -DWIDGET_DIRS=<QtWidgets include dirs> -P AppLayers.cmake
cmake_minimum_required(VERSION 3.25)
set(forbidden QAbstractPrintDialog QPageSetupDialog QPrintDialog QPrintPreviewDialog
    QPrintPreviewWidget)
foreach(dir IN LISTS WIDGET_DIRS)
    file(GLOB headers RELATIVE ${dir} ${dir}/*)
    list(APPEND forbidden ${headers})
endforeach()
list(LENGTH forbidden count)
if(count LESS 100)
    message(FATAL_ERROR "Qt Widgets headers not found in '${WIDGET_DIRS}'")
endif()

set(violations "")
foreach(layer archive sheet print platform)
    file(GLOB_RECURSE sources ${APP_DIR}/${layer}/*.cpp ${APP_DIR}/${layer}/*.h)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(line MATCHES "<([^>]+)>")
                get_filename_component(header "${CMAKE_MATCH_1}" NAME)
                if(header IN_LIST forbidden)
                    string(APPEND violations "\n  ${source}: ${line}")
                endif()
            elseif(line MATCHES "\"app/windows/")
                string(APPEND violations "\n  ${source}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(violations)
    message(FATAL_ERROR "Widget headers below app/windows:${violations}")
endif()
message(STATUS "No widget headers in app/archive, app/sheet, app/print, app/platform")
