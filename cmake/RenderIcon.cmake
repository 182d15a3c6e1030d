# Renders the SVG artwork to a square PNG at build time.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
    message(FATAL_ERROR
        "rsvg-convert not found: it renders the icon's PNG sizes. "
        "Install it with 'bash scripts/install-deps.sh' (Debian package librsvg2-bin).")
endif()

function(tarnwick_render_icon svg px png)
    get_filename_component(folder ${png} DIRECTORY)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${RSVG_CONVERT} --width=${px} --height=${px} --output=${png} ${svg}
                       DEPENDS ${svg}
                       COMMENT "Rendering the ${px}x${px} icon"
                       VERBATIM)
endfunction()
