# Layers of the libraries. Each zen_layer() call adds one static library above every layer
# declared before it and links it to the layer just below (so to all of them). A layer is one
# folder of src/: every .cpp and .h in it, globbed, so a new file joins its folder's layer.
# A source may include headers of its own layer and of the layers below it only;
# zen_check_layers() adds a check, run on every build, that fails on any include of a higher
# layer, so no cycle can form.
#
# zen_layer(NAME FOLDER)

set(ZEN_LAYERS "")

function(zen_layer name folder)
    file(GLOB files CONFIGURE_DEPENDS ${SRC}/${folder}/*.cpp ${SRC}/${folder}/*.h)
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${SRC})
    if(ZEN_LAYERS)
        list(GET ZEN_LAYERS -1 below)
        target_link_libraries(${name} PUBLIC ${below})
    endif()
    list(APPEND ZEN_LAYERS ${name})
    set(ZEN_LAYERS ${ZEN_LAYERS} PARENT_SCOPE)
    set(ZEN_LAYER_FILES_${name} ${files} PARENT_SCOPE)
endfunction()

function(zen_check_layers)
    # One line per file: "<layer index> <path relative to src>".
    set(table "")
    set(all "")
    set(index 0)
    foreach(layer ${ZEN_LAYERS})
        foreach(f ${ZEN_LAYER_FILES_${layer}})
            file(RELATIVE_PATH rel ${SRC} ${f})
            string(APPEND table "${index} ${layer} ${rel}\n")
            list(APPEND all ${f})
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(table_file ${CMAKE_BINARY_DIR}/zen_layers.txt)
    file(WRITE ${table_file} "${table}")
    set(stamp ${CMAKE_BINARY_DIR}/zen_layers.stamp)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DTABLE=${table_file} -DSRC=${SRC} -DSTAMP=${stamp}
                -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
        DEPENDS ${all} ${table_file} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
        COMMENT "Checking the includes against the library layers"
        VERBATIM)
    add_custom_target(zen_layer_check ALL DEPENDS ${stamp})
    foreach(layer ${ZEN_LAYERS})
        add_dependencies(${layer} zen_layer_check)
    endforeach()
endfunction()
