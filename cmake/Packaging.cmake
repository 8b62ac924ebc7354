# The Debian package: `cpack -G DEB` in a configured build tree (or
# `cmake --build <build> --target package`) writes
# quorvel_<version>_amd64.deb, installing under /usr what app/ installs:
# the program, its desktop entry, its icons and its manual page, with the
# copyright file and the changelog Debian asks of every package.

# Who answers for the package, as "Name <address>": the Maintainer field and
# the changelog's signature. A release sets its real address here.
set(QUORVEL_MAINTAINER "Quorvel developers <quorvel@maintainers.invalid>" CACHE STRING
    "The package's maintainer, as Name <address>")

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel RENAME copyright)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in ${CMAKE_BINARY_DIR}/deb/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/deb/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/deb/changelog > ${CMAKE_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog VERBATIM)
add_custom_target(quorvel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/deb/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel developers")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "soil physical properties calculator")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME quorvel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description below the summary line; CPack indents it as the
# control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quorvel (土壤物理性质计算程序) computes the measured porosity K% of a soil
layer from its particle density and bulk density, the nearest
soil-structure combination, the aggregate coefficient A and Kmax, the
permeable share and the composition sum of nine size classes, and the
permeability u. A second window splits the pores into air, capillary and
ineffective pores with the water each holds. Every run is recorded in two
Excel 97-2003 workbooks in the directory the program is started from.
The interface is Simplified Chinese.")

# What the binary links (Qt 6 Widgets, Gui, Core, Charts and SVG, libgsf, libzip,
# the C++ runtime) is read off the binary by dpkg-shlibdeps; what it only loads at
# run time is named here: the X11 platform plugin, the two CJK faces its
# windows ask for, Qt's Chinese translation, and the icon theme its icons
# live in.
set(QUORVEL_RUNTIME_ONLY_DEPENDS
  "qt6-qpa-plugins, fonts-arphic-uming, fonts-wqy-microhei, qt6-translations-l10n, hicolor-icon-theme")
find_program(QUORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${QUORVEL_RUNTIME_ONLY_DEPENDS}")
else()
  # Without dpkg-dev the linked libraries are named by hand, as Debian 12
  # calls them.
  message(STATUS "dpkg-shlibdeps not found: the package names its library dependencies by hand")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libglib2.0-0, libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libqt6charts6 (>= 6.4), libqt6svg6 (>= 6.4), libgsf-1-114, libzip4, ${QUORVEL_RUNTIME_ONLY_DEPENDS}")
endif()

include(CPack)
