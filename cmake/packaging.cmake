# Install rules and CPack settings of the two release packages (scripts/package.sh makes both):
#   Windows: tesmo-<version>-win64.zip, a flat folder of tesmo.exe, tesmo-cli.exe, README.txt,
#            LICENSE and SHA256SUMS; the exes are linked statically and need nothing else.
#   Linux:   tesmo-cli_<version>_<arch>.deb, tesmo-cli in /usr/bin, its manual page, README,
#            changelog and copyright in /usr/share/doc/tesmo-cli, dependencies from dpkg-shlibdeps.
# The version is the project's.
include(GNUInstallDirs)

set(TESMO_PACKAGE_DIR "${PROJECT_BINARY_DIR}/packages" CACHE PATH "Where CPack writes the packages")
# Directories created by the install get the same permissions whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_NAME tesmo)
set(CPACK_PACKAGE_VENDOR "the tesmo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline QR code generator and reader")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${TESMO_PACKAGE_DIR})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(tesmo_programs "")
  foreach(target tesmo tesmo-cli)
    if(TARGET ${target})
      list(APPEND tesmo_programs ${target})
    endif()
  endforeach()
  install(TARGETS ${tesmo_programs} RUNTIME DESTINATION .)
  # The README for Windows users, as README.txt with CRLF line ends for any Windows editor.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # Last, so that it lists every file installed before it.
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sha256sums.cmake)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tesmo-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(TESMO_PACKAGE_FILE "${CPACK_PACKAGE_FILE_NAME}.zip")
elseif(TARGET tesmo-cli)
  set(tesmo_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tesmo-cli)
  # Debian's hardening for the packaged program: a read-only GOT and checked buffer functions.
  if(TESMO_PACKAGE_TESTS)
    target_link_options(tesmo-cli PRIVATE LINKER:-z,relro LINKER:-z,now)
    target_compile_definitions(tesmo_cli_core PRIVATE _FORTIFY_SOURCE=2)
    target_compile_definitions(tesmo-cli PRIVATE _FORTIFY_SOURCE=2)
  endif()
  install(TARGETS tesmo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${tesmo_doc_dir})
  # Debian's copyright file: who, which licence, and the text of LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE tesmo_license)
  string(STRIP "${tesmo_license}" tesmo_license)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${tesmo_doc_dir})

  # The manual page and the changelog, compressed as Debian wants them (gzip -9n: no name or time).
  set(tesmo_maintainer "tesmo developers <tesmo@example.org>")
  set(tesmo_release_date 2026-12-21)
  set(tesmo_release_changelog_date "Mon, 21 Dec 2026 00:00:00 +0000")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/tesmo-cli.1.in ${PROJECT_BINARY_DIR}/tesmo-cli.1 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  find_program(GZIP gzip REQUIRED)
  foreach(name tesmo-cli.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
      COMMAND ${GZIP} -9n -c ${PROJECT_BINARY_DIR}/${name} > ${PROJECT_BINARY_DIR}/${name}.gz
      DEPENDS ${PROJECT_BINARY_DIR}/${name} VERBATIM)
  endforeach()
  add_custom_target(tesmo_cli_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/tesmo-cli.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/tesmo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${tesmo_doc_dir})

  find_program(DPKG dpkg)
  if(DPKG)
    execute_process(COMMAND ${DPKG} --print-architecture
      OUTPUT_VARIABLE tesmo_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(tesmo_deb_arch amd64)
  else()
    set(tesmo_deb_arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tesmo-cli)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${tesmo_deb_arch})
  set(CPACK_DEBIAN_FILE_NAME "tesmo-cli_${PROJECT_VERSION}_${tesmo_deb_arch}.deb")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${tesmo_maintainer}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # dpkg-shlibdeps sees only the libraries the program is linked with, not those it loads by
  # soname when a file needs them (GIF, TIFF, WebP): their packages are named here, each at
  # least at the version it was built against. CPack adds what dpkg-shlibdeps finds.
  get_property(tesmo_late_files GLOBAL PROPERTY TESMO_LATE_LIBRARY_FILES)
  find_program(DPKG_QUERY dpkg-query)
  set(tesmo_late_depends "")
  foreach(file IN LISTS tesmo_late_files)
    set(owner "")
    if(DPKG_QUERY)
      execute_process(COMMAND ${DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT owner MATCHES "^([^:, ]+)[:,]")
      message(WARNING "no Debian package holds ${file}: the package will not depend on it")
      continue()
    endif()
    set(package "${CMAKE_MATCH_1}")
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${Version}" "${package}" OUTPUT_VARIABLE version
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "-[^-]*$" "" version "${version}")  # without the Debian revision
    list(APPEND tesmo_late_depends "${package} (>= ${version})")
  endforeach()
  list(JOIN tesmo_late_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline QR code encoder and decoder for the command line")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tesmo-cli makes QR codes from text or standard input, as PNG, SVG or EPS
files or as text on the terminal, with structured append over several
symbols. It reads them from PNG, JPEG, GIF, WebP, BMP, TIFF, PGM and PPM
images. It opens no network connection. It is the command line of tesmo, a
QR tool for Windows.")
  set(TESMO_PACKAGE_FILE "${CPACK_DEBIAN_FILE_NAME}")
endif()

include(CPack)
