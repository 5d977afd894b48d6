# One static library per source folder, made of every .cpp in it, so a folder
# only needs new files to grow. Each library reaches its own folder and the folders of
# the libraries in DEPS (and of theirs, in turn); a library of core/ may include
# nothing else of core/, and nothing of platform/ or Vorlune/: the build stops there.
function(vorlune_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h")
    if(sources)
        add_library(${name} STATIC ${sources} ${headers})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE ${headers})
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()

    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    set(reaches "${path}/")
    foreach(dep IN LISTS ARG_DEPS)
        get_property(dep_reaches GLOBAL PROPERTY "vorlune_reaches:${dep}")
        list(APPEND reaches ${dep_reaches})
    endforeach()
    list(REMOVE_DUPLICATES reaches)
    set_property(GLOBAL PROPERTY "vorlune_reaches:${name}" ${reaches})
    if(sources AND path MATCHES "^core/")
        _vorlune_check_includes(${name} "${path}/" "core|platform|Vorlune" "${reaches}")
    endif()
endfunction()

# Before `name` compiles, stops the build when one of its files includes a header
# under `checked` (folders, as a regular expression) that starts with none of `allowed`.
function(_vorlune_check_includes name folder checked allowed)
    get_target_property(files ${name} SOURCES)
    list(TRANSFORM files PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
    set(rules "${CMAKE_CURRENT_BINARY_DIR}/${name}_layering.cmake")
    file(RELATIVE_PATH declared "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
    string(CONCAT content "set(folder \"${folder}\")\nset(checked \"${checked}\")\n"
        "set(allowed \"${allowed}\")\nset(declared \"${declared}\")\n"
        "set(files \"${files}\")\n")
    file(CONFIGURE OUTPUT "${rules}" @ONLY CONTENT "${content}")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_layering.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
        DEPENDS ${files} "${rules}" "${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake"
        COMMENT "Checking what ${folder} includes" VERBATIM)
    target_sources(${name} PRIVATE "${stamp}")
endfunction()

# The headers the file `path` includes, as written after #include ("…" or <…>).
function(_vorlune_includes path out)
    file(STRINGS "${path}" lines REGEX "^#include [<\"]")
    list(TRANSFORM lines REPLACE "^#include ([<\"][^>\"]+[>\"]).*" "\\1")
    set(${out} ${lines} PARENT_SCOPE)
endfunction()

# Whether the header `spec` (as written after #include, from a file in `from_dir`)
# brings in Xlib or XCB, itself or through the project's headers it includes. A
# project header is returned resolved in `path`; one that cannot be found (a moc
# file) counts as bringing them in, so nothing unknown is read ahead of its file.
function(_vorlune_reads_xlib spec from_dir out path_out)
    set(${path_out} "" PARENT_SCOPE)
    if(spec MATCHES "^<(X11|xcb)/")
        set(${out} TRUE PARENT_SCOPE)
        return()
    elseif(spec MATCHES "^<")
        set(${out} FALSE PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${spec}")
    set(path "")
    foreach(root IN ITEMS "${from_dir}" "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
        if(EXISTS "${root}/${name}" AND NOT IS_DIRECTORY "${root}/${name}")
            get_filename_component(path "${root}/${name}" ABSOLUTE)
            break()
        endif()
    endforeach()
    if(NOT path OR NOT path MATCHES "\\.h$")
        set(${out} TRUE PARENT_SCOPE)
        return()
    endif()
    set(${path_out} "${path}" PARENT_SCOPE)
    get_property(known GLOBAL PROPERTY "vorlune_reads_xlib:${path}" SET)
    if(NOT known)
        # Marked first, so a header included in a circle ends the walk.
        set_property(GLOBAL PROPERTY "vorlune_reads_xlib:${path}" FALSE)
        get_filename_component(dir "${path}" DIRECTORY)
        _vorlune_includes("${path}" includes)
        foreach(included IN LISTS includes)
            _vorlune_reads_xlib("${included}" "${dir}" reads ignored)
            if(reads)
                set_property(GLOBAL PROPERTY "vorlune_reads_xlib:${path}" TRUE)
                break()
            endif()
        endforeach()
    endif()
    get_property(reads GLOBAL PROPERTY "vorlune_reads_xlib:${path}")
    set(${out} ${reads} PARENT_SCOPE)
endfunction()

# Appends to `headers_var` an #include of every header that the file `path` includes
# and that does not bring in Xlib; of a project header that does, the ones it
# includes in turn (once for `target`), so a header that includes Xlib and Qt has its
# Qt read first too.
function(_vorlune_headers_before_xlib target path headers_var)
    set(headers ${${headers_var}})
    get_filename_component(dir "${path}" DIRECTORY)
    _vorlune_includes("${path}" includes)
    foreach(spec IN LISTS includes)
        _vorlune_reads_xlib("${spec}" "${dir}" reads header)
        if(NOT reads)
            if(header)
                list(APPEND headers "#include \"${header}\"")
            else()
                list(APPEND headers "#include ${spec}")
            endif()
        elseif(header)
            get_property(walked GLOBAL PROPERTY "vorlune_before_xlib:${target}:${header}" SET)
            if(NOT walked)
                set_property(GLOBAL PROPERTY "vorlune_before_xlib:${target}:${header}" TRUE)
                _vorlune_headers_before_xlib(${target} "${header}" headers)
            endif()
        endif()
    endforeach()
    set(${headers_var} ${headers} PARENT_SCOPE)
endfunction()

# Xlib's macros (Bool, Status, None, True…) break any header read after them, so a
# batch of the unity build may not read a file's Qt or project headers after an
# earlier file's Xlib. Each batch of `target` first reads every header its files
# include, themselves or through the project's headers, that does not bring in Xlib:
# what the files read later is Xlib and what already expects its macros.
function(vorlune_unity_xlib_last target)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(headers "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${target_dir}/${source}")
        endif()
        _vorlune_headers_before_xlib(${target} "${source}" headers)
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(JOIN headers "\n" text)
    set(prefix "${CMAKE_CURRENT_BINARY_DIR}/${target}_before_xlib.h")
    file(CONFIGURE OUTPUT "${prefix}" CONTENT "#pragma once\n${text}\n" @ONLY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${prefix}\"")
endfunction()

# A folder of the application as a library of its own, made as vorlune_folder_library
# makes it. Its files may include core/ and what its DEPS reach: the folders of the
# application's libraries among them, platform/keys/ and platform/xdg/ (no connection
# to a server) where vorlune_keys or vorlune_xdg is among them, platform/x11/ where
# vorlune_x11 is (only the shell's). The build stops at any other include.
function(vorlune_app_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    vorlune_folder_library(${name} ${folder} DEPS ${ARG_DEPS})
    get_property(reaches GLOBAL PROPERTY "vorlune_reaches:${name}")
    _vorlune_check_includes(${name} "Vorlune/${folder}/" "Vorlune|platform" "${reaches}")
endfunction()
