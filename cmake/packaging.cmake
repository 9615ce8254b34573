# Licence and Debian documents, and the Debian package CPack builds from what the install
# rules install (make package).

option(QORVINTA_DEBIAN_DOCS "Install the documents of a Debian package (copyright, changelog)" OFF)
set(QORVINTA_MAINTAINER "コルビンタ開発チーム <qorvinta@qorvinta.org>"
  CACHE STRING "The package's maintainer, name and mail address")
set(QORVINTA_DEBIAN_RELEASE 1)
# The day of this release, as the metainfo's release entry gives it.
set(QORVINTA_RELEASE_DAY "Sun, 20 Dec 2026 00:00:00 +0000")

if(QORVINTA_DEBIAN_DOCS)
  # A Debian package names its licence in copyright and keeps its own changelog, compressed
  # without a time stamp so that two builds give the same bytes.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
    RENAME copyright)
  set(changelog ${PROJECT_BINARY_DIR}/changelog.Debian)
  file(WRITE ${changelog}
    "qorvinta (${PROJECT_VERSION}-${QORVINTA_DEBIAN_RELEASE}) unstable; urgency=medium\n\n"
    "  * コルビンタ ${PROJECT_VERSION}.\n\n"
    " -- ${QORVINTA_MAINTAINER}  ${QORVINTA_RELEASE_DAY}\n")
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9nf -k ${changelog}
    DEPENDS ${changelog})
  add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
# The package holds the two programs and what they need (the unnamed install component).
# The library, its header and the Python package are installed under the components
# "library" and "python"; a Debian package of their own (libqorvinta1, libqorvinta-dev,
# python3-qorvinta) would need its own shlibs and ldconfig trigger, so they stay out here.
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME qorvinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QORVINTA_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "コルビンタ開発チーム")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file type identifier that reads a file's bytes")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${QORVINTA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QORVINTA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Qorvinta (コルビンタ) tells what kind of file a file really is, judged by
its contents and not by its name: plain text, Word and Excel documents
(also inside compound OLE2 files), BMP, JPEG, GIF and MAKI images,
Toshiba Rupo documents, MZ executables, and LZH, ZIP and CAB archives.
It can give a file the extension of its kind, or delete it.
.
The package holds the desktop program qorvinta, in Japanese, and the
command-line companion qorvinta-identify.")
# The libraries come from dpkg-shlibdeps; the Japanese texts need a Japanese font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
