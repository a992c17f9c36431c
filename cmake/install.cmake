# SPDX-License-Identifier: MIT
# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured)
#   cpack -G DEB   (from the build directory), or: make package
#
# bivert, bivert-full, bvdisk and every converter go into bin/ side by side, since the
# shell and bvdisk look for the converters beside themselves; manual pages into
# share/man/man1/ (compressed, as Debian wants them), the READMEs, the
# credits of third-party data and the demo files into share/doc/bivert/.
include(GNUInstallDirs)

install(TARGETS bivert bivert-full bvdisk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every converter (BIVERT_CONVERTERS: each executable the converters folder
# defines), so a new converter is installed without touching this file.
install(TARGETS ${BIVERT_CONVERTERS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: man/<program>.1, gzipped into the build tree.
file(GLOB manual_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(compressed_pages)
foreach(page ${manual_pages})
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${out}
    DEPENDS ${page} VERBATIM)
  list(APPEND compressed_pages ${out})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages} ${changelog})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bivert-full is described on bivert's page.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
file(CREATE_LINK bivert.1.gz ${CMAKE_BINARY_DIR}/man/bivert-full.1.gz SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/man/bivert-full.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/bivert)
# The licence is in the copyright file (Debian wants no other copy of it).
install(FILES README.md packaging/copyright demo/bvdemo.doc ${changelog}
        DESTINATION ${doc_dir})
install(FILES converters/README.md DESTINATION ${doc_dir} RENAME README.converters.md)
# Where third-party files came from and under which licence.
file(GLOB credit_notes ${CMAKE_SOURCE_DIR}/tests/data/*/README.md)
foreach(note ${credit_notes})
  get_filename_component(dir ${note} DIRECTORY)
  get_filename_component(kind ${dir} NAME)
  install(FILES ${note} DESTINATION ${doc_dir}/credits RENAME ${kind}.md)
endforeach()
install(DIRECTORY demo/ DESTINATION ${doc_dir}/demo)
# What lintian says of the package that is meant so (the file says why).
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME bivert)

# --- the Debian package ----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bivert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Bivert developers <bivert-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "two-panel shell that converts files between Apple II and MS-DOS programs")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen, keyboard-driven text-mode shell for converting data files\n"
    "between Apple II programs (AppleWorks word processor, data base and\n"
    "spreadsheet files, generic word processor text) and MS-DOS programs\n"
    "(dBase III, delimited ASCII, ASCII text, Lotus 1-2-3, WordPerfect), with\n"
    "the converter programs it runs.\n"
    ".\n"
    "Both editions are installed: bivert, the demonstration edition, converts\n"
    "AppleWorks word processor files to ASCII text and back and refuses the\n"
    "other pairs it lists; bivert-full, the full edition, converts all\n"
    "fourteen. bvdisk lists, reads and changes the disk images and archives on\n"
    "the command line and converts whole collections of them in one run. The\n"
    "demo files and bvdemo.doc are in /usr/share/doc/bivert.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
