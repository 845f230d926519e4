# Install rules and the Debian packages.
#
#   cmake --install build --prefix /some/prefix     bin/brawler, bin/brawler-roomd,
#                                                   share/brawler (the data), the desktop entry,
#                                                   the icon, the manual pages
#   ./scripts/package                               the Debian packages in build/ (from a
#                                                   release tree of their own, build-deb)
#
# With BRAWLER_DEBIAN_LAYOUT (the package preset) the game goes to games/, its data to
# share/games/brawler, the server to sbin/ with its systemd unit in /lib/systemd/system (where
# Debian 12 keeps the units of packages), and each package gets its copyright file, changelog
# and lintian overrides. The game finds its data next to the executable either way:
# ../share/games/brawler or ../share/brawler when installed, the "assets" link in the build
# folder when run from a build.
include(GNUInstallDirs)

set(BRAWLER_VERSION 0.1.0)
# The Debian revision of the packages: the changelog's first entry must be this version.
set(BRAWLER_DEBIAN_REVISION 1)

# A build runs from its own tree: build/assets points (relatively) at the sources' data.
file(RELATIVE_PATH _brawler_assets_link ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/assets)
if(NOT EXISTS ${CMAKE_BINARY_DIR}/assets)
  file(CREATE_LINK ${_brawler_assets_link} ${CMAKE_BINARY_DIR}/assets SYMBOLIC)
endif()

if(BRAWLER_DEBIAN_LAYOUT)
  set(_brawler_gamedir games)
  set(_brawler_datadir ${CMAKE_INSTALL_DATADIR}/games/brawler)
  set(_brawler_roomddir ${CMAKE_INSTALL_SBINDIR})
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "The Debian layout installs into /usr (CMAKE_INSTALL_PREFIX)")
  endif()
else()
  set(_brawler_gamedir ${CMAKE_INSTALL_BINDIR})
  set(_brawler_datadir ${CMAKE_INSTALL_DATADIR}/brawler)
  set(_brawler_roomddir ${CMAKE_INSTALL_BINDIR})
endif()
set(_brawler_mandir ${CMAKE_INSTALL_MANDIR})
set(_brawler_pkgdir ${CMAKE_SOURCE_DIR}/packaging)

# Three parts, as Debian splits them: the game, its architecture-independent data, the server.
install(TARGETS brawler RUNTIME DESTINATION ${_brawler_gamedir} COMPONENT game)
install(FILES ${_brawler_pkgdir}/brawler.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${_brawler_pkgdir}/brawler.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${_brawler_datadir} COMPONENT data
        PATTERN GENERATED.txt EXCLUDE)
# The compiled translations go with the data (brawler-data): the game looks for them there.
install(DIRECTORY ${BRAWLER_LOCALE_DIR}/ DESTINATION ${_brawler_datadir}/locale COMPONENT data)
install(TARGETS brawler-roomd RUNTIME DESTINATION ${_brawler_roomddir} COMPONENT roomd)
# The server's systemd unit comes with the package alone: it names the program's path, which an
# install into some other prefix does not know when the unit is made.
if(BRAWLER_DEBIAN_LAYOUT)
  set(BRAWLER_ROOMD_PATH ${CMAKE_INSTALL_PREFIX}/${_brawler_roomddir}/brawler-roomd)
  configure_file(${_brawler_pkgdir}/brawler-roomd.service.in
                 ${CMAKE_BINARY_DIR}/packaging/brawler-roomd.service @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/brawler-roomd.service
          DESTINATION /lib/systemd/system COMPONENT roomd)
endif()

# Manual pages from each program's --help, by help2man: brawler(6), a game; brawler-roomd(8),
# a daemon. The programs run by name from the build folder, so no build path shows in a page.
# Sanitizer and fuzzing builds leave them out (BRAWLER_MANPAGES OFF): they install nothing.
option(BRAWLER_MANPAGES "Make the manual pages (help2man) in the build" ON)
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(BRAWLER_DEBIAN_LAYOUT AND NOT (BRAWLER_MANPAGES AND HELP2MAN AND GZIP))
  message(FATAL_ERROR "The packages need help2man and gzip for the manual pages (scripts/setup)")
endif()
# brawler_manpage(<target> <section> <name line>)
function(brawler_manpage target section name)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.${section})
  set(include ${_brawler_pkgdir}/man/${target}.h2m)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env PATH=$<TARGET_FILE_DIR:${target}>:/usr/bin:/bin
            ${HELP2MAN} --no-info --section=${section} --name=${name}
            --version-string=${BRAWLER_VERSION} --include=${include} --output=${page} ${target}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${target} ${include}
    COMMENT "Manual page ${target}(${section})"
    VERBATIM)
  add_custom_target(${target}_manpage ALL DEPENDS ${page}.gz)
endfunction()
if(BRAWLER_MANPAGES AND HELP2MAN AND GZIP)
  brawler_manpage(brawler 6 "3D arena brawler with an online arena")
  brawler_manpage(brawler-roomd 8 "room server of the brawler's online arena")
  install(FILES ${CMAKE_BINARY_DIR}/man/brawler.6.gz DESTINATION ${_brawler_mandir}/man6
          COMPONENT game)
  install(FILES ${CMAKE_BINARY_DIR}/man/brawler-roomd.8.gz DESTINATION ${_brawler_mandir}/man8
          COMPONENT roomd)
elseif(BRAWLER_MANPAGES)
  message(STATUS "help2man not found: no manual pages")
endif()

# Each package's copyright file, changelog and lintian overrides.
set(_brawler_packages game brawler data brawler-data roomd brawler-roomd)
if(BRAWLER_DEBIAN_LAYOUT)
  file(STRINGS ${_brawler_pkgdir}/debian/changelog _brawler_changelog_head LIMIT_COUNT 1)
  if(NOT _brawler_changelog_head MATCHES
     "^brawler \\(${BRAWLER_VERSION}-${BRAWLER_DEBIAN_REVISION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog starts with \"${_brawler_changelog_head}\", "
                        "not the entry of ${BRAWLER_VERSION}-${BRAWLER_DEBIAN_REVISION}")
  endif()
  set(_brawler_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  add_custom_command(
    OUTPUT ${_brawler_changelog}
    COMMAND ${GZIP} -9nc ${_brawler_pkgdir}/debian/changelog > ${_brawler_changelog}
    DEPENDS ${_brawler_pkgdir}/debian/changelog
    COMMENT "changelog.Debian.gz")
  add_custom_target(brawler_changelog ALL DEPENDS ${_brawler_changelog})
  while(_brawler_packages)
    list(POP_FRONT _brawler_packages component package)
    install(FILES ${_brawler_pkgdir}/debian/copyright ${_brawler_changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES ${_brawler_pkgdir}/debian/lintian-overrides RENAME ${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
  endwhile()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brawler)
set(CPACK_PACKAGE_VERSION ${BRAWLER_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRAWLER_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE brawler)
set(CPACK_PACKAGE_CONTACT "Brawler developers <maintainers@brawler-game.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data roomd)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>-<revision>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, from what the binaries link
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

set(_brawler_full_version ${BRAWLER_VERSION}-${BRAWLER_DEBIAN_REVISION})

set(CPACK_DEBIAN_GAME_PACKAGE_NAME brawler)
# The fonts are read from the system; the GL driver is whatever the machine has.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "brawler-data (= ${_brawler_full_version}), fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_DESCRIPTION "3D arena brawler for one player or four online
You fight waves of computer enemies in a walled arena with punches, kicks, an
uppercut and a jump blast, pick up the coins they drop and spend them on a
squad, skins for your fighter and a new look for the menu's pedestal.
.
The online arena puts up to four players in one room, each against their own
enemies; the game hosts a room server itself when none is named, so online
play also works on one machine. It runs in a window (OpenGL ES 3) or headless,
for bots and automation.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME brawler-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "data files of the brawler game
The scenes, templates, animation clips and controllers, materials, sprites,
textures and translations (English, Indonesian) of brawler, a 3D arena
brawler. They are the same on every architecture.")

set(CPACK_DEBIAN_ROOMD_PACKAGE_NAME brawler-roomd)
set(CPACK_DEBIAN_ROOMD_PACKAGE_CONTROL_EXTRA
    ${_brawler_pkgdir}/debian/brawler-roomd/postinst
    ${_brawler_pkgdir}/debian/brawler-roomd/prerm
    ${_brawler_pkgdir}/debian/brawler-roomd/postrm)
set(CPACK_DEBIAN_ROOMD_DESCRIPTION "room server of the brawler game's online arena
brawler-roomd holds the rooms of brawler's online arena: players' games join
an open room or create one, and the server relays their messages to the other
members over UDP (ENet). It needs no display and links none of the game's
graphics or sound.
.
A systemd unit runs it as a user of its own on a read-only system, listening
on 127.0.0.1:7777 unless /etc/default/brawler-roomd sets other options.")
include(CPack)
