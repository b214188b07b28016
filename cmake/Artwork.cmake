# mirevo_add_artwork(TARGET QRC [LONGER_SIDE NAME=PIXELS...])
# Gives TARGET the pictures that QRC lists. With MIREVO_SVG_ARTWORK off, for a Qt without its SVG module, each SVG
# among them is rendered at build time by rsvg-convert to a PNG whose longer side is 256 pixels, or the PIXELS
# given for its resource NAME, and takes the SVG's place under the same name ending in .png. The generated list
# keeps QRC's file name, so Q_INIT_RESOURCE finds it by the same name.
function(mirevo_add_artwork target qrc)
    if(MIREVO_SVG_ARTWORK)
        target_sources(${target} PRIVATE ${qrc})
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LONGER_SIDE" ${ARGN})
    find_program(MIREVO_RSVG_CONVERT rsvg-convert)
    if(NOT MIREVO_RSVG_CONVERT)
        message(FATAL_ERROR "MIREVO_SVG_ARTWORK=OFF renders the SVG artwork to PNG at build time with rsvg-convert, "
            "which was not found: install it (Debian: librsvg2-bin) or set MIREVO_RSVG_CONVERT to its path")
    endif()

    get_filename_component(source_dir ${qrc} DIRECTORY)
    get_filename_component(qrc_name ${qrc} NAME)
    get_filename_component(qrc_stem ${qrc} NAME_WE)
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/artwork/${qrc_stem})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrc})

    file(STRINGS ${qrc} lines)
    set(text "")
    set(prefix "")
    set(pngs "")
    set(sized "")
    foreach(line IN LISTS lines)
        if(line MATCHES "<qresource prefix=\"([^\"]*)\"")
            set(prefix "${CMAKE_MATCH_1}")
        endif()
        if(NOT line MATCHES "^(.*)<file( alias=\"([^\"]*)\")?>([^<]*)</file>(.*)$")
            # A file written otherwise would keep a path relative to the list, which is not beside it here.
            if(line MATCHES "<file")
                message(FATAL_ERROR "${qrc}: the line '${line}' is not of the form <file [alias=\"...\"]>...</file>")
            endif()
            string(APPEND text "${line}\n")
            continue()
        endif()
        set(before "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_3}")
        set(file "${CMAKE_MATCH_4}")
        set(after "${CMAKE_MATCH_5}")
        if(NOT name)
            set(name "${file}")
        endif()
        set(source "${source_dir}/${file}")
        if(name MATCHES "\\.svg$")
            set(longer 256)
            foreach(size IN LISTS ARG_LONGER_SIDE)
                string(FIND "${size}" "=" eq)
                string(SUBSTRING "${size}" 0 ${eq} size_name)
                if(size_name STREQUAL name)
                    math(EXPR eq "${eq} + 1")
                    string(SUBSTRING "${size}" ${eq} -1 longer)
                    list(APPEND sized "${size}")
                endif()
            endforeach()
            string(REGEX REPLACE "\\.svg$" ".png" name "${name}")
            string(REGEX REPLACE "/+" "/" png "${out_dir}/${prefix}/${name}")
            get_filename_component(png_dir "${png}" DIRECTORY)
            file(MAKE_DIRECTORY "${png_dir}")
            # Both bounds at the longer side with the aspect kept: the picture fits a square of that side.
            add_custom_command(OUTPUT "${png}"
                COMMAND ${MIREVO_RSVG_CONVERT} --width ${longer} --height ${longer} --keep-aspect-ratio
                    --output "${png}" "${source}"
                DEPENDS "${source}"
                COMMENT "Rendering ${file} to ${longer} pixels"
                VERBATIM)
            list(APPEND pngs "${png}")
            set(source "${png}")
        endif()
        string(APPEND text "${before}<file alias=\"${name}\">${source}</file>${after}\n")
    endforeach()

    # A size for a name that is not in the list is a misspelt one, which would leave its picture at 256.
    foreach(size IN LISTS ARG_LONGER_SIDE)
        if(NOT size IN_LIST sized)
            message(FATAL_ERROR "${qrc} has no picture for the size ${size}")
        endif()
    endforeach()

    set(generated ${CMAKE_CURRENT_BINARY_DIR}/artwork/${qrc_name})
    file(CONFIGURE OUTPUT ${generated} CONTENT "${text}" @ONLY)
    qt6_add_resources(sources ${generated})
    target_sources(${target} PRIVATE ${sources} ${pngs})
endfunction()
