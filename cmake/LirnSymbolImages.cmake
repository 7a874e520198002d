# The symbol images of the window: each symbol name the code draws maps to one SVG of the
# open icon set that npm installs into canvas-web/node_modules (scripts/setup runs npm ci).
# The SVG is compiled into the resources of lirn_ui as ":/symbols/<symbol name>.svg", so this
# table is the only place a symbol name meets a file of the set.
set(LIRN_SYMBOL_IMAGES
    "square.grid.2x2=layout-grid"
    "square.stack=layers"
    "magnifyingglass=search"
    "rectangle.stack=layers-2"
    "pencil.line=pen-line"
    "newspaper=newspaper"
    "safari=compass"
    "map=map"
    "gearshape=settings"
    "plus=plus"
    "xmark=x"
    "music.note=music"
    "star.fill=star"
    "window.minimize=minus"
    "window.maximize=square"
    "window.restore=copy"
    "window.close=x"
    "backward.fill=skip-back"
    "forward.fill=skip-forward"
    "play.fill=play"
    "pause.fill=pause"
    "star=star"
    "scope=crosshair"
    "list.bullet=list"
    "arrow.up.left.and.arrow.down.right=maximize-2"
    "music.note.list=list-music"
    "arrow.right=arrow-right"
    "arrow.left=arrow-left"
    "play.circle=circle-play"
    "chevron.down=chevron-down"
    "arrow.up.right=arrow-up-right"
    "text.alignleft=align-left"
    "books.vertical=library"
    "globe=globe"
    "point.3.connected.trianglepath.dotted=share-2"
    "text.quote=quote"
    "arrow.triangle.branch=git-branch"
    "arrow.triangle.merge=git-merge"
    "person.2=users"
    "point.topleft.down.to.point.bottomright.curvepath=route"
    "opticaldisc=disc"
    "waveform=audio-waveform"
    "chevron.left=chevron-left"
    "chevron.right=chevron-right"
    "return=corner-down-left"
    "circle.lefthalf.filled=contrast"
    "app.dashed=app-window"
    "cpu=cpu"
    "cube=box"
    "key=key"
    "pencil=pencil"
    "eye=eye"
    "eye.slash=eye-off"
    "arrow.clockwise=rotate-cw"
    "checkmark=check"
    "plus.rectangle.on.rectangle=copy-plus"
    "sparkles=sparkles"
    "rectangle.stack.badge.plus=layers-plus"
    "xmark.circle.fill=circle-x"
    "ellipsis=ellipsis"
)
set(LIRN_SYMBOL_IMAGE_DIR ${CMAKE_SOURCE_DIR}/canvas-web/node_modules/lucide-static/icons)

function(lirn_add_symbol_images target)
    set(files "")
    foreach(entry ${LIRN_SYMBOL_IMAGES})
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 symbol)
        list(GET pair 1 icon)
        set(source ${LIRN_SYMBOL_IMAGE_DIR}/${icon}.svg)
        if(NOT EXISTS ${source})
            message(WARNING "Symbol image ${source} is missing; run scripts/setup (npm ci) first.")
            return()
        endif()
        # One copy per symbol, since a file can carry only one resource alias.
        set(copy ${CMAKE_CURRENT_BINARY_DIR}/symbols/${symbol}.svg)
        configure_file(${source} ${copy} COPYONLY)
        list(APPEND files ${copy})
    endforeach()
    qt_add_resources(${target} lirn_symbol_images PREFIX /symbols BASE ${CMAKE_CURRENT_BINARY_DIR}/symbols
                     FILES ${files})
endfunction()
