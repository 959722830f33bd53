# What `cmake --install` puts beside the program, and the Debian package
# (scripts/dev.sh package: cpack -G DEB) made of the same install rules.
include(GNUInstallDirs)

# Icons in the sizes of the desktop's icon theme; the 256 pixel one is the
# program's own icon.
foreach(size 48 64 128)
    install(FILES ${CMAKE_SOURCE_DIR}/app/resources/icons/${size}x${size}/corvala.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/app/resources/io.github.corvala.Corvala.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the Debian changelog go compressed, as Debian keeps them
# (no time stamp in the gzip header, so that a rebuild gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed "")
foreach(source docs/man/corvala.1 docs/man/corvala-decode.1 packaging/debian/changelog)
    get_filename_component(name ${source} NAME)
    if(name STREQUAL "changelog")
        set(name changelog.Debian)
    endif()
    set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
        DEPENDS ${CMAKE_SOURCE_DIR}/${source}
        VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(corvala_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/corvala.1.gz
              ${CMAKE_BINARY_DIR}/packaging/corvala-decode.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
              ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvala)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvala)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "contact-sheet printer for photo folders")
# The synopsis is the summary above; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvala lays out every image below a folder on pages in the proportions of
the printer's paper: a thumbnail with its file name in each cell, a heading
wherever a new folder's files begin, the title and the page number on every
page. It previews the pages and prints them on a CUPS printer or into a PDF
file, from its window or from the command line.
.
It reads JPEG, Windows bitmaps, PNG, TIFF and Photoshop files. The package
also holds corvala-decode, which decodes an image file as Corvala reads it.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "The Corvala developers <maintainers@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/corvala/corvala")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries by dpkg-shlibdeps; the toolkit's display plugins by hand,
# which no program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The press profile CMYK pictures without one of their own are read with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libgs-common")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
