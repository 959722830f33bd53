# Installs the build into a folder of its own and checks that every file the
# Debian package needs is there: the programs, the menu entry, the icons, the
# AppStream metadata, the manual pages, copyright and changelog.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P InstallTree.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
    bin/corvala
    bin/corvala-decode
    share/applications/corvala.desktop
    share/icons/hicolor/48x48/apps/corvala.png
    share/icons/hicolor/64x64/apps/corvala.png
    share/icons/hicolor/128x128/apps/corvala.png
    share/icons/hicolor/256x256/apps/corvala.png
    share/metainfo/io.github.corvala.Corvala.metainfo.xml
    share/man/man1/corvala.1.gz
    share/man/man1/corvala-decode.1.gz
    share/doc/corvala/copyright
    share/doc/corvala/changelog.Debian.gz)
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed_lines "${installed}")
    string(REPLACE ";" "\n  " expected_lines "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed_lines}\nexpected:\n  ${expected_lines}")
endif()
foreach(program bin/corvala bin/corvala-decode)
    execute_process(COMMAND ${PREFIX}/${program} --version RESULT_VARIABLE status
                    OUTPUT_VARIABLE version)
    if(NOT status EQUAL 0 OR NOT version MATCHES "^corvala")
        message(FATAL_ERROR "${program} --version: ${status} ${version}")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
message(STATUS "cmake --install gives every file of the package")
