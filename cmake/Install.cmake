# SPDX-License-Identifier: MIT
# Installing CHORVOX as a desktop program and packaging it for Debian:
#   cmake --install BUILD [--prefix P]     cpack -G DEB (in BUILD)
# PREFIX/bin/chorvox; PREFIX/share/chorvox/ the shipped TIERE.DAT and CHORVOX.HLP with their
# sources; the desktop entry, icons, AppStream metainfo, the manual page and the user guide.
include(GNUInstallDirs)

# The application's identity, shared by the program and its installed files.
set(CHORVOX_APP_ID org.chorvox.chorvox)
set(CHORVOX_RELEASE_DATE 2026-12-22)  # of version ${PROJECT_VERSION}
set(CHORVOX_MAINTAINER "CHORVOX maintainers <maintainers@chorvox.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CHORVOX_ICON_SIZES 16 22 24 32 48 64 128 256)

# The binary finds the shipped files from its own place, so that a moved prefix still works.
file(RELATIVE_PATH CHORVOX_SHIPPED_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/chorvox)
target_compile_definitions(chorvox_cli PRIVATE CHORVOX_APP_ID="${CHORVOX_APP_ID}"
                           CHORVOX_SHIPPED_FROM_BINDIR="${CHORVOX_SHIPPED_FROM_BINDIR}")
# PUBLIC: the program prints it, and `animals fit` writes it into its results.
target_compile_definitions(chorvox_cli PUBLIC CHORVOX_VERSION="${PROJECT_VERSION}")

set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/packaging/chorvox.desktop.in
               ${DIST_DIR}/${CHORVOX_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/chorvox.metainfo.xml.in
               ${DIST_DIR}/${CHORVOX_APP_ID}.metainfo.xml @ONLY)

# The icon: one set of shapes drawn as SVG and as every PNG size of the icon theme.
add_executable(icongen tools/icongen.cpp)
target_link_libraries(icongen PRIVATE PNG::PNG)
set(ICON_FILES ${DIST_DIR}/icons/${CHORVOX_APP_ID}.svg)
foreach(size ${CHORVOX_ICON_SIZES})
  list(APPEND ICON_FILES ${DIST_DIR}/icons/${CHORVOX_APP_ID}-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}/icons
  COMMAND icongen ${DIST_DIR}/icons ${CHORVOX_APP_ID} ${CHORVOX_ICON_SIZES}
  DEPENDS icongen
  COMMENT "Drawing the icon")

# The manual page: the command line's own help texts through help2man, with the description,
# synopsis, files, environment and exit status written by hand in packaging/chorvox.h2m.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "help2man makes the manual page: apt-get install help2man")
endif()
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/frontends/cli/*.cpp)
add_custom_command(
  OUTPUT ${DIST_DIR}/chorvox.1
  COMMAND ${CMAKE_COMMAND} -E env CHORVOX_BINARY=$<TARGET_FILE:chorvox> LC_ALL=C.UTF-8
          ${HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8 --section=1
          "--name=two coupled calling animals: coupling maps, bifurcations, chorusing"
          --include=${CMAKE_SOURCE_DIR}/packaging/chorvox.h2m --output=${DIST_DIR}/chorvox.1
          ${CMAKE_SOURCE_DIR}/tools/man-help.sh
  # Characters beyond ASCII as groff's own escapes: the page reads the same in every locale.
  COMMAND perl -CSD -pi -e [=[s/([^\x00-\x7f])/sprintf("\\[u%04X]", ord $1)/ge]=]
          ${DIST_DIR}/chorvox.1
  DEPENDS chorvox ${CMAKE_SOURCE_DIR}/packaging/chorvox.h2m ${CMAKE_SOURCE_DIR}/tools/man-help.sh
          ${CLI_SOURCES}
  COMMENT "Writing the manual page"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIST_DIR}/user-guide.md
  COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md
          -DOUTPUT=${DIST_DIR}/user-guide.md -P ${CMAKE_SOURCE_DIR}/tools/user-guide.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/tools/user-guide.cmake
  COMMENT "Writing the user guide")

add_custom_target(dist_files ALL DEPENDS ${ICON_FILES} ${DIST_DIR}/chorvox.1
                                         ${DIST_DIR}/user-guide.md)

install(TARGETS chorvox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${RUN_DIR}/TIERE.DAT ${RUN_DIR}/CHORVOX.HLP ${CMAKE_SOURCE_DIR}/data/animals.csv
              ${CMAKE_SOURCE_DIR}/data/help.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chorvox)
install(FILES ${DIST_DIR}/${CHORVOX_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${DIST_DIR}/${CHORVOX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${DIST_DIR}/icons/${CHORVOX_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${CHORVOX_ICON_SIZES})
  install(FILES ${DIST_DIR}/icons/${CHORVOX_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CHORVOX_APP_ID}.png)
endforeach()
install(FILES ${DIST_DIR}/chorvox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DIST_DIR}/user-guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chorvox)
set(CPACK_PACKAGE_VENDOR "CHORVOX")
set(CPACK_PACKAGE_CONTACT "${CHORVOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two coupled calling animals: coupling maps, bifurcations, chorusing")
# The extended description as Debian shows it: lines of at most 79 characters, paragraphs
# apart.
set(CPACK_PACKAGE_DESCRIPTION [=[
CHORVOX is a teaching and research tool about two coupled biological
oscillators: two calling animals whose calls reset each other's rhythm through
their phase response curves. It shows the phase coupling map, the response
curves, Poincare maps and bifurcation diagrams of a pair, and runs an animated,
audible real-time simulation of the two animals chorusing, on a PC-style colour
text desktop with menus and hypertext help and a 16-colour graphics screen.

Every screen also renders to PNG without a display, every computed table
exports as JSON or CSV, and researchers can turn their own response-curve fits
into animal files.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHORVOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Written to the CPack configuration as they are, so the patterns need no second escaping.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\.git")
include(CPack)
