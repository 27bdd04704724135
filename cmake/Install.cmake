# Installing and packaging: the app and the server in bin/, the resources (as the build puts
# them beside the programs, sealed tables included) in share/zarn-assistant/resources, where
# the installed programs look for them, and the desktop entry with its hicolor icons.
# `make install PREFIX=...` and `make package` (a Debian package through CPack) use these.
include(GNUInstallDirs)

install(TARGETS zarn-assistant zarn-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${ZARN_RESOURCE_DIR}/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zarn-assistant/resources
  PATTERN desktop EXCLUDE
  PATTERN package EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/zarn-assistant.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/desktop/icons/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# What Debian expects of a package (resources/package): a man page for each program, the
# AppStream metainfo, the copyright file and the changelog, compressed as Debian does it
# (gzip -9n: no name or time stamp, so the package is the same on every build).
set(zarn_package_dir ${CMAKE_SOURCE_DIR}/resources/package)
set(zarn_gzipped)
foreach(file zarn-assistant.1 zarn-server.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package-files/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package-files
    COMMAND gzip -9n -c ${zarn_package_dir}/${file} > ${CMAKE_BINARY_DIR}/package-files/${file}.gz
    DEPENDS ${zarn_package_dir}/${file} VERBATIM)
  list(APPEND zarn_gzipped ${CMAKE_BINARY_DIR}/package-files/${file}.gz)
endforeach()
add_custom_target(zarn_package_files ALL DEPENDS ${zarn_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/package-files/zarn-assistant.1.gz ${CMAKE_BINARY_DIR}/package-files/zarn-server.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zarn_package_dir}/zarn-assistant.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${zarn_package_dir}/copyright ${CMAKE_BINARY_DIR}/package-files/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zarn-assistant)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn-assistant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarn")
set(CPACK_PACKAGE_CONTACT "Zarn Assistant developers <dev@zarn.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chinese-language AI assistant (Qt Quick desktop app)")
# Lines of at most 80 characters, as lintian wants them.
set(CPACK_PACKAGE_DESCRIPTION "Chat with an AI assistant, consult experts and write from templates,
in Chinese. The app starts its own zarn-server on loopback and answers
through any OpenAI-compatible chat-completions endpoint set in its settings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# lintian takes unstripped programs for an error; `make install` strips with --strip.
set(CPACK_STRIP_FILES ON)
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
