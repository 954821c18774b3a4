# Assembles the runnable application folder ${ONDAVELL_APP_DIR} beside the program and
# installs it: links to the system's ffmpeg and lame, the sample files, the splash picture,
# the hand cursor and the icon.

foreach(tool ffmpeg lame metaflac)
  string(TOUPPER ${tool} variable)
  find_program(${variable}_PROGRAM ${tool})
  if(NOT ${variable}_PROGRAM)
    message(FATAL_ERROR "The program '${tool}' was not found. Ondavell needs it to build "
                        "its application folder: run scripts/install-deps.sh first.")
  endif()
endforeach()

set(ONDAVELL_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
set(assets)

# The tools are links to the system programs. Refreshing them costs nothing and keeps them
# right after the folder was emptied by hand.
add_custom_target(ondavell_tool_links
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ONDAVELL_APP_DIR}
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${FFMPEG_PROGRAM} ${ONDAVELL_APP_DIR}/ffmpeg
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${LAME_PROGRAM} ${ONDAVELL_APP_DIR}/lame
  BYPRODUCTS ${ONDAVELL_APP_DIR}/ffmpeg ${ONDAVELL_APP_DIR}/lame
  COMMENT "Linking ffmpeg and lame into the application folder"
  VERBATIM)

# Pictures drawn by make_assets: each is redrawn when the tool changes.
function(ondavell_drawn output kind)
  add_custom_command(OUTPUT ${output}
    COMMAND make_assets ${kind} ${ARGN} ${output}
    DEPENDS make_assets
    COMMENT "Drawing ${output}"
    VERBATIM)
endfunction()

ondavell_drawn(${ONDAVELL_APP_DIR}/Splash/ondavell-splash.png splash)
ondavell_drawn(${ONDAVELL_APP_DIR}/HAND-M.CUR cursor)
ondavell_drawn(${ONDAVELL_APP_DIR}/ondavell.png icon 256)
ondavell_drawn(${ONDAVELL_ASSET_DIR}/cover.png cover)
list(APPEND assets ${ONDAVELL_APP_DIR}/Splash/ondavell-splash.png ${ONDAVELL_APP_DIR}/HAND-M.CUR
     ${ONDAVELL_APP_DIR}/ondavell.png)

set(ONDAVELL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(theme_icons)
foreach(size ${ONDAVELL_ICON_SIZES})
  list(APPEND theme_icons ${ONDAVELL_ASSET_DIR}/icons/${size}x${size}/apps/ondavell.png)
endforeach()
add_custom_command(OUTPUT ${theme_icons}
  COMMAND make_assets icons ${ONDAVELL_ASSET_DIR}/icons
  DEPENDS make_assets
  COMMENT "Drawing the theme icons"
  VERBATIM)
list(APPEND assets ${theme_icons})

# Sample files: synthesized sound with tags; the first carries the cover picture.
set(sample_artist "Ondavell Sound Studio")
set(sample_album "Ondavell Sample Sounds")
set(track 0)
foreach(sample "chord|Morning Chord" "bells|Glass Bells" "tide|Slow Tide" "fifths|Evening Fifths")
  string(REPLACE "|" ";" sample "${sample}")
  list(GET sample 0 sound)
  list(GET sample 1 title)
  math(EXPR track "${track} + 1")
  set(output "${ONDAVELL_APP_DIR}/Samples/0${track} ${title}.flac")
  set(cover_arguments)
  set(cover_dependency)
  if(track EQUAL 1)
    set(cover_arguments -DCOVER=${ONDAVELL_ASSET_DIR}/cover.png)
    set(cover_dependency ${ONDAVELL_ASSET_DIR}/cover.png)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DFFMPEG=${FFMPEG_PROGRAM} -DMETAFLAC=${METAFLAC_PROGRAM}
            -DSOUND=${sound} -DTITLE=${title} -DARTIST=${sample_artist} -DALBUM=${sample_album}
            -DTRACK=${track} -DOUTPUT=${output} ${cover_arguments}
            -P ${PROJECT_SOURCE_DIR}/cmake/MakeSample.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/MakeSample.cmake ${PROJECT_SOURCE_DIR}/cmake/AppFolder.cmake
            ${cover_dependency}
    COMMENT "Synthesizing sample '${title}'"
    VERBATIM)
  list(APPEND assets ${output})
endforeach()

# A renamed sample or picture must not leave its old file behind in the folders the
# program lists.
file(GLOB listed_files ${ONDAVELL_APP_DIR}/Samples/* ${ONDAVELL_APP_DIR}/Splash/*)
foreach(listed ${listed_files})
  if(NOT listed IN_LIST assets)
    file(REMOVE ${listed})
  endif()
endforeach()

add_custom_target(ondavell_app_folder ALL DEPENDS ${assets})
add_dependencies(ondavell_app_folder ondavell_tool_links)
add_dependencies(ondavell ondavell_app_folder)
add_dependencies(ondavell-convert ondavell_tool_links)

# Install: the application folder under lib/ondavell, a launcher on the PATH, the menu
# entry and the theme icons. The launcher is a relative link: the program finds its folder
# from its own resolved path, so the link works from any working directory and any prefix.
install(TARGETS ondavell RUNTIME DESTINATION lib/ondavell)
install(TARGETS ondavell-convert RUNTIME DESTINATION lib/ondavell)
install(TARGETS ondavell-pictures ondavell-player ondavell-notifications
        LIBRARY DESTINATION lib/ondavell)
install(DIRECTORY ${ONDAVELL_APP_DIR}/Samples ${ONDAVELL_APP_DIR}/Splash DESTINATION lib/ondavell)
install(FILES ${ONDAVELL_APP_DIR}/HAND-M.CUR ${ONDAVELL_APP_DIR}/ondavell.png
        DESTINATION lib/ondavell)
install(DIRECTORY ${ONDAVELL_ASSET_DIR}/icons/ DESTINATION share/icons/hicolor)
install(CODE "
  function(ondavell_link target path)
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${path}\")
    get_filename_component(folder \"\${path}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(REMOVE \"\${path}\")
    message(STATUS \"Linking: \${path} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\${path}\" SYMBOLIC)
  endfunction()
  ondavell_link(\"${FFMPEG_PROGRAM}\" lib/ondavell/ffmpeg)
  ondavell_link(\"${LAME_PROGRAM}\" lib/ondavell/lame)
  ondavell_link(../lib/ondavell/ondavell bin/ondavell)
  ondavell_link(../lib/ondavell/ondavell-convert bin/ondavell-convert)
")

# The menu entry starts the launcher by its absolute path, so it works with a prefix whose
# bin folder is not on the PATH. It is written at install time, when the prefix is final
# (cmake --install --prefix may change it); DESTDIR is left out of the path.
install(CODE "
  set(ondavell_desktop_template \"${PROJECT_SOURCE_DIR}/data/ondavell.desktop.in\")
  set(ondavell_desktop_staging \"${CMAKE_BINARY_DIR}/install-staging\")
")
install(CODE [==[
  get_filename_component(launcher "${CMAKE_INSTALL_PREFIX}/bin/ondavell" ABSOLUTE)
  # Exec is a command line: a path with reserved characters goes in double quotes, inside
  # which " ` $ and \ take a backslash; then come the value's own escapes (\\ for a
  # backslash) and %% for a literal %. TryExec is a plain path value.
  set(ONDAVELL_EXEC "${launcher}")
  if(ONDAVELL_EXEC MATCHES "[ \t\n\"'\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" ONDAVELL_EXEC "${ONDAVELL_EXEC}")
    set(ONDAVELL_EXEC "\"${ONDAVELL_EXEC}\"")
  endif()
  string(REPLACE "\\" "\\\\" ONDAVELL_EXEC "${ONDAVELL_EXEC}")
  string(REPLACE "%" "%%" ONDAVELL_EXEC "${ONDAVELL_EXEC}")
  string(REPLACE "\\" "\\\\" ONDAVELL_TRYEXEC "${launcher}")
  configure_file("${ondavell_desktop_template}" "${ondavell_desktop_staging}/ondavell.desktop"
                 @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
       FILES "${ondavell_desktop_staging}/ondavell.desktop")
]==])
