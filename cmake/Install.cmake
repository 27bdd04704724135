# Installing and packaging: the app and the sandbox in bin/, the resources (as the build puts
# them beside the programs, sealed tables included) in share/zarn-assistant/resources, where
# the installed programs look for them, and the desktop entry with its hicolor icons.
# `make install PREFIX=...` and `make package` (a Debian package through CPack) use these.
include(GNUInstallDirs)

install(TARGETS zarn-assistant zarn-sandbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${ZARN_RESOURCE_DIR}/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zarn-assistant/resources
  PATTERN desktop EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/zarn-assistant.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/desktop/icons/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn-assistant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarn")
set(CPACK_PACKAGE_CONTACT "Zarn Assistant developers <dev@zarn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chinese-language AI assistant (Qt Quick desktop app)")
set(CPACK_PACKAGE_DESCRIPTION "Chat with an AI assistant, consult experts and write from templates, in Chinese. \
Includes zarn-sandbox, a local reference server for trying the app offline.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarn.invalid/")
# The shared libraries the programs link come from dpkg-shlibdeps (runtime packages only);
# what is loaded at run time by name is listed here: the QML modules, the media back end,
# the fonts, and the speech library (opened on first use) with its Mandarin voice data.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-window, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, \
qml6-module-qtwebengine, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-noto-cjk, fonts-noto-color-emoji, libespeak-ng1, espeak-ng-data")
include(CPack)
