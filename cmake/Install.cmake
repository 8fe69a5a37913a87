# SPDX-License-Identifier: MIT
# Installing CHORVOX as a desktop program and packaging it for Debian:
#   cmake --install BUILD [--prefix P]     cpack -G DEB (in BUILD)
# PREFIX/bin/chorvox; PREFIX/share/chorvox/ the shipped TIERE.DAT and CHORVOX.HLP with their
# sources; the desktop entry, icons, AppStream metainfo, the manual page, the user guide, the
# copyright file and the release history. The Debian package to hand on is built from
# debian/ (dpkg-buildpackage); CPack makes a quick one from a build folder.
include(GNUInstallDirs)

# The application's identity, shared by the program and its installed files; its maintainer
# and one-line summary as debian/control gives them.
set(CHORVOX_APP_ID org.chorvox.chorvox)
file(READ ${CMAKE_SOURCE_DIR}/debian/control DEBIAN_CONTROL)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/control)
string(REGEX MATCH "\nMaintainer: ([^\n]*)" maintainer "${DEBIAN_CONTROL}")
set(CHORVOX_MAINTAINER "${CMAKE_MATCH_1}" CACHE STRING "Maintainer field of the quick Debian package")
string(REGEX MATCH "\nDescription: ([^\n]*)" summary "${DEBIAN_CONTROL}")
set(CHORVOX_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*<(.*)>.*$" "\\1" CHORVOX_MAINTAINER_ADDRESS "${CHORVOX_MAINTAINER}")

# Every release of debian/changelog (newest first) for the metainfo's history.
set(CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CHANGELOG})
file(STRINGS ${CHANGELOG} changelog_lines REGEX "^(chorvox \\(| -- )")
set(CHORVOX_RELEASES "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^chorvox \\(([^)]+)\\)")
    set(release_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(day LESS 10)
      set(day 0${day})
    endif()
    string(APPEND CHORVOX_RELEASES
           "    <release version=\"${release_version}\" date=\"${year}-${month}-${day}\"/>\n")
  endif()
endforeach()
if(NOT CHORVOX_RELEASES MATCHES "^    <release version=\"${PROJECT_VERSION}\" ")
  message(FATAL_ERROR "${CHANGELOG}: the newest entry of ${PROJECT_VERSION} has no date line")
endif()
string(STRIP "${CHORVOX_RELEASES}" CHORVOX_RELEASES)
set(CHORVOX_ICON_SIZES 16 22 24 32 48 64 128 256)

# The binary finds the shipped files from its own place, so that a moved prefix still works.
file(RELATIVE_PATH CHORVOX_SHIPPED_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/chorvox)
# The window's module, likewise: in a folder of the program's own under the library folder.
set(CHORVOX_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/chorvox)
file(RELATIVE_PATH CHORVOX_MODULE_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/chorvox)
target_compile_definitions(chorvox_cli PRIVATE CHORVOX_APP_ID="${CHORVOX_APP_ID}"
                           CHORVOX_SHIPPED_FROM_BINDIR="${CHORVOX_SHIPPED_FROM_BINDIR}"
                           CHORVOX_MODULE_FROM_BINDIR="${CHORVOX_MODULE_FROM_BINDIR}")
# PUBLIC: the program prints it, `animals fit` writes it into its results and the figures
# name it.
target_compile_definitions(chorvox_cli PUBLIC CHORVOX_VERSION="${PROJECT_VERSION}")
target_compile_definitions(chorvox PRIVATE
                           CHORVOX_COPYRIGHT_FILE="${CMAKE_INSTALL_FULL_DOCDIR}/copyright")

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
# synopsis, files, environment, exit status, author and bug reports written by hand in
# packaging/chorvox.h2m.in (which names the installation's real prefix); compressed as
# Debian installs manual pages.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "help2man makes the manual page: apt-get install help2man")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/chorvox.h2m.in ${DIST_DIR}/chorvox.h2m @ONLY)
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/frontends/cli/*.cpp)
add_custom_command(
  OUTPUT ${DIST_DIR}/chorvox.1 ${DIST_DIR}/chorvox.1.gz
  COMMAND ${CMAKE_COMMAND} -E env CHORVOX_BINARY=$<TARGET_FILE:chorvox> LC_ALL=C.UTF-8
          ${HELP2MAN} --no-info --no-discard-stderr --locale=C.UTF-8 --section=1
          "--name=${CHORVOX_SUMMARY}"
          --include=${DIST_DIR}/chorvox.h2m --output=${DIST_DIR}/chorvox.1
          ${CMAKE_SOURCE_DIR}/tools/man-help.sh
  # Characters beyond ASCII as groff's own escapes: the page reads the same in every locale.
  COMMAND perl -CSD -pi -e [=[s/([^\x00-\x7f])/sprintf("\\[u%04X]", ord $1)/ge]=]
          ${DIST_DIR}/chorvox.1
  COMMAND gzip -9nkf ${DIST_DIR}/chorvox.1
  DEPENDS chorvox ${DIST_DIR}/chorvox.h2m ${CMAKE_SOURCE_DIR}/tools/man-help.sh
          ${CMAKE_SOURCE_DIR}/tools/man-options.pl ${CLI_SOURCES}
  COMMENT "Writing the manual page"
  VERBATIM)

# The release history as Debian installs it for a package of its own making.
add_custom_command(
  OUTPUT ${DIST_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CHANGELOG} ${DIST_DIR}/changelog
  COMMAND gzip -9nf ${DIST_DIR}/changelog
  DEPENDS ${CHANGELOG}
  COMMENT "Compressing the release history"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIST_DIR}/user-guide.md
  COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md
          -DOUTPUT=${DIST_DIR}/user-guide.md -P ${CMAKE_SOURCE_DIR}/tools/user-guide.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/tools/user-guide.cmake
  COMMENT "Writing the user guide")

add_custom_target(dist_files ALL DEPENDS ${ICON_FILES} ${DIST_DIR}/chorvox.1.gz
                                         ${DIST_DIR}/user-guide.md ${DIST_DIR}/changelog.gz)

install(TARGETS chorvox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The window's module: `chorvox` and `chorvox window` load it from here (the path relative to
# the program is built in, CHORVOX_MODULE_FROM_BINDIR), the batch commands never.
install(TARGETS chorvox_sdl_module LIBRARY DESTINATION ${CHORVOX_MODULE_DIR})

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
install(FILES ${DIST_DIR}/chorvox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DIST_DIR}/user-guide.md ${DIST_DIR}/changelog.gz
              ${CMAKE_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images ${CMAKE_SOURCE_DIR}/docs/lessons
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The quick Debian package, described as debian/control describes the one to hand on.
string(REGEX MATCH "\nDescription: ([^\n]*)\n(( [^\n]*\n)*)" description "${DEBIAN_CONTROL}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chorvox)
set(CPACK_PACKAGE_VENDOR "CHORVOX")
set(CPACK_PACKAGE_CONTACT "${CHORVOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CHORVOX_SUMMARY}")
# The extended description as plain text, lines without their leading blank, "." as an empty
# line between paragraphs: CPack formats it for the package again.
string(REGEX REPLACE "(^|\n) \\.(\n)" "\\1\\2" description "${CMAKE_MATCH_2}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${description}")
string(STRIP "${description}" CPACK_PACKAGE_DESCRIPTION)
# The DEB generator installs into /usr by itself; a packaging prefix set here would nest the
# source archive's tree under usr/ as well.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CHORVOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG and PDF figures set their text in the DejaVu fonts, read at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Written to the CPack configuration as they are, so the patterns need no second escaping.
set(CPACK_VERBATIM_VARIABLES ON)
# The source archive: the tree as it is in git, without build folders and what a Debian
# package build leaves in debian/.
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/obj-[^/]*/" "/\\.git" "/node_modules/"
    "/debian/chorvox/" "/debian/tmp/" "/debian/\\.debhelper/" "/debian/files$"
    "/debian/[^/]*\\.substvars$" "/debian/[^/]*debhelper[^/]*$")
include(CPack)
