# The canvas page, built by npm into canvas-web/dist (scripts/setup), is copied into a
# "CanvasWeb" folder beside the executables, where the canvas host looks for it. Runs on every
# build so a rebuilt page is picked up; without a built page nothing is copied and the host
# shows its inline "bundle missing" page.
if(CMAKE_SCRIPT_MODE_FILE)
    if(EXISTS "${LIRN_PAGE_SOURCE}")
        file(COPY_FILE "${LIRN_PAGE_SOURCE}" "${LIRN_PAGE_DEST}" ONLY_IF_DIFFERENT)
    endif()
    return()
endif()

add_custom_target(lirn_canvas_web ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/CanvasWeb
    COMMAND ${CMAKE_COMMAND}
        -DLIRN_PAGE_SOURCE=${LIRN_CANVAS_WEB_DIST}/index.html
        -DLIRN_PAGE_DEST=${CMAKE_BINARY_DIR}/bin/CanvasWeb/index.html
        -P ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Copying the canvas page into bin/CanvasWeb"
    VERBATIM)
if(TARGET lirn_canvas)
    add_dependencies(lirn_canvas lirn_canvas_web)
endif()
