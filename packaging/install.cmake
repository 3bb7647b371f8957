# Installation layout of Tessil Studio and its Debian package (make package):
#   bin/tessil-studio, bin/tessil
#   share/tessil-studio/resources/models/{E10.bin,vocabulary.json}
#   share/applications/app.tessil.studio.desktop
#   share/icons/hicolor/{32x32,128x128,128x128@2,scalable}/apps/app.tessil.studio.*
# Included from studio/program/CMakeLists.txt, once both programs exist.
set(TESSIL_APP_ID app.tessil.studio)

install(TARGETS tessil-studio tessil RUNTIME DESTINATION bin)
install(FILES ${TESSIL_ARTIFACT_FILE} ${TESSIL_VOCABULARY_FILE}
        DESTINATION share/tessil-studio/resources/models)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TESSIL_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${TESSIL_ICON_DIR}/32x32.png DESTINATION share/icons/hicolor/32x32/apps RENAME ${TESSIL_APP_ID}.png)
install(FILES ${TESSIL_ICON_DIR}/128x128.png DESTINATION share/icons/hicolor/128x128/apps RENAME ${TESSIL_APP_ID}.png)
install(FILES ${TESSIL_ICON_DIR}/128x128@2x.png DESTINATION share/icons/hicolor/128x128@2/apps RENAME ${TESSIL_APP_ID}.png)
install(FILES ${TESSIL_LOGO_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME ${TESSIL_APP_ID}.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessil-studio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tessil)
set(CPACK_PACKAGE_CONTACT Tessil)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline native Python source-code similarity analysis")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Tessil)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# WebKit renders through EGL on Mesa and aborts without it; no library
# dependency names these, so shlibdeps cannot find them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libegl-mesa0")
include(CPack)
