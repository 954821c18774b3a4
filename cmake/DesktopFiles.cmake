# What a desktop and a Debian system expect beside the program: the manual pages, bash
# completion for ondavell-convert, the AppStream metadata for software centres, and the
# package's copyright, changelog and lintian overrides.

set(ONDAVELL_DOC_DIR ${CMAKE_BINARY_DIR}/docs)
# The Debian revision of this upstream version.
set(ONDAVELL_DEBIAN_REVISION 1)
set(ONDAVELL_PACKAGE_VERSION ${PROJECT_VERSION}-${ONDAVELL_DEBIAN_REVISION})
execute_process(COMMAND date -u -R -d "${ONDAVELL_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE ONDAVELL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(compressed)
# Writes ${ONDAVELL_DOC_DIR}/<name>.gz from a template with the version filled in.
function(ondavell_compressed template name)
  configure_file(${template} ${ONDAVELL_DOC_DIR}/${name} @ONLY)
  add_custom_command(OUTPUT ${ONDAVELL_DOC_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -DINPUT=${ONDAVELL_DOC_DIR}/${name}
            -DOUTPUT=${ONDAVELL_DOC_DIR}/${name}.gz -P ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${ONDAVELL_DOC_DIR}/${name} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
    VERBATIM)
  set(compressed ${compressed} ${ONDAVELL_DOC_DIR}/${name}.gz PARENT_SCOPE)
endfunction()

ondavell_compressed(${PROJECT_SOURCE_DIR}/data/man/ondavell.1 ondavell.1)
ondavell_compressed(${PROJECT_SOURCE_DIR}/data/man/ondavell-convert.1 ondavell-convert.1)
ondavell_compressed(${PROJECT_SOURCE_DIR}/data/debian/changelog.in changelog.Debian)
add_custom_target(ondavell_docs ALL DEPENDS ${compressed})

configure_file(${PROJECT_SOURCE_DIR}/data/ondavell.metainfo.xml.in
               ${ONDAVELL_DOC_DIR}/com.brastovel.ondavell.metainfo.xml @ONLY)

install(FILES ${ONDAVELL_DOC_DIR}/ondavell.1.gz ${ONDAVELL_DOC_DIR}/ondavell-convert.1.gz
        DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/ondavell-convert
        DESTINATION share/bash-completion/completions)
install(FILES ${ONDAVELL_DOC_DIR}/com.brastovel.ondavell.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${ONDAVELL_DOC_DIR}/changelog.Debian.gz
        DESTINATION share/doc/ondavell)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME ondavell)
