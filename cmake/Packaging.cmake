# What a user installs: the three programs, their manual pages and their
# papers, laid out for Debian (a .deb and a .tar.gz of the same tree) or for
# Windows (a .zip of the programs, a README for Windows, the licence and a
# sample that converts by a double-click). Included at
# the end of the top CMakeLists.txt, once every program's target exists.
#
# The version is the project's, from project() alone: the package names, the
# control file and the programs' --version all take it from there.

include(GNUInstallDirs)

option(MOUSEWAV_MAN_PAGES "Build the manual pages (needs scdoc and gzip)" OFF)
set(MOUSEWAV_MAINTAINER "The mousewav developers <mousewav@example.org>" CACHE STRING
  "Maintainer field of the Debian package: a name and an address")

set(mousewav_programs)
foreach(program mousewav mouserec mousestat)
  if(TARGET ${program})
    list(APPEND mousewav_programs ${program})
  else()
    message(WARNING "${program} is not built here; the packages will not hold it")
  endif()
endforeach()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(mousewav_doc_build ${CMAKE_BINARY_DIR}/doc)
# The notices of the libraries whose code the programs contain (CLI11 and
# nlohmann-json are header-only, so they are compiled in), shipped with ours.
set(mousewav_third_party ${PROJECT_SOURCE_DIR}/docs/third-party.copyright)
file(MAKE_DIRECTORY ${mousewav_doc_build})

if(WIN32)
  # The programs and the texts in the top folder of the ZIP, the texts with
  # Windows line ends. The README is the one written for Windows users.
  install(TARGETS ${mousewav_programs} RUNTIME DESTINATION .)
  set(windows_readme ${PROJECT_SOURCE_DIR}/docs/windows-readme.txt)
  add_custom_command(OUTPUT ${mousewav_doc_build}/README.txt
    COMMAND ${CMAKE_COMMAND} -DMODE=crlf -DIN=${windows_readme}
            -DOUT=${mousewav_doc_build}/README.txt -P ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    DEPENDS ${windows_readme} ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    VERBATIM)
  add_custom_command(OUTPUT ${mousewav_doc_build}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DMODE=windows_licence -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DTHIRD_PARTY=${mousewav_third_party} -DOUT=${mousewav_doc_build}/LICENSE.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${mousewav_third_party}
            ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    VERBATIM)
  set(mousewav_doc_outputs ${mousewav_doc_build}/README.txt ${mousewav_doc_build}/LICENSE.txt)
  install(FILES ${mousewav_doc_outputs} DESTINATION .)
  # The first try that README.txt describes: the sample log with a copy of
  # mousewav.exe in a folder of its own, so that a double-click there
  # converts it and no sample stands where the user's own recordings go.
  if(TARGET mousewav)
    install(TARGETS mousewav RUNTIME DESTINATION sample)
    install(FILES ${PROJECT_SOURCE_DIR}/samples/mouse.bin DESTINATION sample)
  endif()
  add_custom_target(mousewav_docs ALL DEPENDS ${mousewav_doc_outputs})
else()
  install(TARGETS ${mousewav_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (the packages' own) also drops the compiler's notes,
  # as Debian's own packages do: strip leaves .comment and .note in place.
  find_program(OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
  foreach(program IN LISTS mousewav_programs)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${OBJCOPY}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
          RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy failed on ${program}\")
        endif()
      endif()")
  endforeach()

  # The changelog's newest entry must be this version, so that the two
  # cannot drift apart.
  set(changelog ${PROJECT_SOURCE_DIR}/docs/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^mousewav \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "docs/changelog begins with '${newest}', not with version "
      "${PROJECT_VERSION} of project(): add an entry for it")
  endif()

  find_program(GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${mousewav_doc_build}/copyright
    COMMAND ${CMAKE_COMMAND} -DMODE=copyright -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
            -DTHIRD_PARTY=${mousewav_third_party} -DOUT=${mousewav_doc_build}/copyright
            -P ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${mousewav_third_party}
            ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
    VERBATIM)
  set(mousewav_doc_outputs ${mousewav_doc_build}/copyright)
  # Debian compresses texts over 4 kB in the documentation folder, and the
  # changelog always. The README links to the formats, which go beside it.
  foreach(text ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/formats.md ${changelog})
    get_filename_component(name ${text} NAME)
    set(output ${mousewav_doc_build}/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DGZIP=${GZIP} -DIN=${text} -DOUT=${output}
              -P ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
      DEPENDS ${text} ${CMAKE_CURRENT_LIST_DIR}/doc_files.cmake
              ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
      VERBATIM)
    list(APPEND mousewav_doc_outputs ${output})
  endforeach()
  install(FILES ${mousewav_doc_outputs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Manual pages from their scdoc sources, one per program built here.
  if(MOUSEWAV_MAN_PAGES)
    find_program(SCDOC scdoc)
    if(NOT SCDOC)
      message(FATAL_ERROR "the manual pages need scdoc; run scripts/install-deps.sh package")
    endif()
    foreach(program IN LISTS mousewav_programs)
      set(source ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.scd)
      set(page ${mousewav_doc_build}/${program}.1)
      add_custom_command(OUTPUT ${page} ${page}.gz
        COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC} -DGZIP=${GZIP} -DSOURCE=${source}
                -DPAGE=${page} -P ${CMAKE_CURRENT_LIST_DIR}/man_page.cmake
        DEPENDS ${source} ${CMAKE_CURRENT_LIST_DIR}/man_page.cmake
                ${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake
        VERBATIM)
      list(APPEND mousewav_doc_outputs ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
  endif()
  add_custom_target(mousewav_docs ALL DEPENDS ${mousewav_doc_outputs})
endif()

set(CPACK_PACKAGE_NAME mousewav)
set(CPACK_PACKAGE_VENDOR "The mousewav developers")
set(CPACK_PACKAGE_CONTACT "${MOUSEWAV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mouse reports as WAV files, a recorder and a report")
set(CPACK_PACKAGE_DESCRIPTION [=[
Three small programs for people who study what a mouse reports.
mouserec records a real mouse (evdev) into a mouse log, mouse.bin: one
record per report, with its time in milliseconds and its movement.
mousewav turns a mouse log into two WAV files, the raw track and its
16 ms moving sum, so that the movement can be inspected as a waveform in
any audio editor, and tells the mouse's polling interval. mousestat tells
what a log says about the mouse: the interval histogram, rate, jitter,
rests and movement, as text, JSON, CSV or a page of plots.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
endif()

include(CPack)
