# What `cmake --install` puts under the prefix, and the .deb CPack builds from
# it: the executable and the files a desktop needs to list it. The development
# server and the tests stay in the build folder.
include(GNUInstallDirs)

set(ZEMBRA_APP_ID com.zembra.desktop)
set(ZEMBRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

# Files and folders world-readable whatever the umask of the one installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zembra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The script helper is started by the program, never by the user: it goes
# where the program finds it, ../libexec/zembra from its own folder.
install(TARGETS zembra-script RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zembra)
# So is the window, which the program loads only when it shows one.
install(TARGETS zembra-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zembra)

install(FILES ${ZEMBRA_PACKAGING_DIR}/zembra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop file is named after the application id so that shells match the
# running window to it.
install(FILES ${ZEMBRA_PACKAGING_DIR}/${ZEMBRA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZEMBRA_PACKAGING_DIR}/${ZEMBRA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# One hicolor folder per size the interface ships (icon-<size>.png).
file(GLOB ZEMBRA_ICONS ${CMAKE_SOURCE_DIR}/web/public/icons/icon-*.png)
foreach(icon IN LISTS ZEMBRA_ICONS)
  string(REGEX MATCH "icon-([0-9]+)\\.png$" _ "${icon}")
  set(size ${CMAKE_MATCH_1})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ZEMBRA_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/web/public/favicon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ZEMBRA_APP_ID}.svg)

set(CPACK_PACKAGE_NAME zembra)
set(CPACK_PACKAGE_VENDOR Zembra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zembra developers <packages@zembra.app>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://zembra.app)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast, lightweight API client")
set(CPACK_PACKAGE_DESCRIPTION "Compose HTTP requests, send them from the desktop machine and read the response:
status, headers, body, size and where the time went. Requests are kept in collections with environments,
secret values sealed at rest, and a history of every send.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the runtime library packages from the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening the sign-in page goes through xdg-open; secrets need a Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")

include(CPack)
