# The installed program's desktop files and documents, and the Debian package
# that CPack makes of `cmake --install` (scripts/package builds it).
#
#   <prefix>/bin/zur24, zur24-cli
#   <prefix>/share/zur24/                 the program's data (the root of src/platform/ZurPaths.h)
#   <prefix>/share/applications/, icons/hicolor/, metainfo/, man/man1/, doc/zur24/

set(ZUR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
# Who distributes the package: whoever builds it for the schools names
# itself here (cmake -DZUR_PACKAGE_VENDOR=... -DZUR_PACKAGE_CONTACT="Name <mail>"
# -DZUR_APPSTREAM_ID=its.reverse.domain.zur24); the defaults name the program
# only, so that no package claims a distributor it does not have.
set(ZUR_PACKAGE_VENDOR "zur24" CACHE STRING "Distributor named in the package and the software centres")
set(ZUR_PACKAGE_CONTACT "zur24 <zur24@example.org>" CACHE STRING "Maintainer of the Debian package")
set(ZUR_APPSTREAM_ID org.example.zur24 CACHE STRING "AppStream id (reverse domain of the distributor)")

# The menu entry, its icon in every size a desktop asks for, and the
# software centres' description.
install(FILES ${ZUR_PACKAGING_DIR}/zur24.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZUR_PACKAGING_DIR}/zur24.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${ZUR_PACKAGING_DIR}/icons/zur24-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zur24.png)
endforeach()
configure_file(${ZUR_PACKAGING_DIR}/zur24.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/zur24.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zur24.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${ZUR_APPSTREAM_ID}.metainfo.xml)

# A new installation shows its release notes once to each user.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/Check.txt "")
install(FILES ${CMAKE_BINARY_DIR}/packaging/Check.txt DESTINATION ${ZUR_INSTALL_DATADIR}/USR/FR2024/Res/NoteAgg)

# Manual pages and the changelog go compressed, without name or time in the
# gzip header, so that the same sources give the same package.
set(ZUR_GZIPPED)
foreach(pair zur24.1=man zur24-cli.1=man changelog=doc)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 kind)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${ZUR_PACKAGING_DIR}/${name} ${out}
                     DEPENDS ${ZUR_PACKAGING_DIR}/${name} VERBATIM)
  list(APPEND ZUR_GZIPPED ${out})
  if(kind STREQUAL "man")
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zur24)
  endif()
endforeach()
add_custom_target(zur_packaging_files ALL DEPENDS ${ZUR_GZIPPED})
install(FILES ${ZUR_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zur24)
install(FILES ${ZUR_PACKAGING_DIR}/zur24.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zur24/examples)

# --- the Debian package ---------------------------------------------------------------
# cpack packs what is already built: the package test packs the build tree it
# runs in, and scripts/package builds everything before packing.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zur24)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ZUR_PACKAGE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${ZUR_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "IRAP 2025 declaration of schools and public administrations\n"
    "The program with which the clerk of an Italian school or other public\n"
    "administration prepares the IRAP declaration (model IRAP 2025, income year\n"
    "2024): the cover page and the quadri IK, IR and IS filled by hand or\n"
    "imported from the school registry and the payroll, the data checks, the\n"
    "telematic file for the tax agency and the print on the PDF model.\n"
    "The data lives in an SQLite file of the user or on a PostgreSQL server\n"
    "shared by several workstations. zur24-cli runs the same operations from\n"
    "the command line.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# The shared libraries come from dpkg-shlibdeps; the Qt plugins the program
# loads at run time are not linked, so they are named here: the SQLite and
# PostgreSQL drivers, the platform plugins, the Italian translations, and the
# fixed-pitch font of the import log.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
# Opening prints and instructions goes through the desktop's default viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
