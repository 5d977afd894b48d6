# Run by the build for each checked library (_vorlune_check_includes): stops it when a
# file includes a header under `checked` that its library may not use, and otherwise
# touches STAMP. RULES sets folder, checked (folders, as a regular expression),
# allowed (header prefixes), declared (the CMakeLists.txt of the library) and files.
include("${RULES}")
set(wrong "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^#include \"(${checked})/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" header "${line}")
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
            string(FIND "${header}" "${prefix}" at)
            if(at EQUAL 0)
                set(ok TRUE)
                break()
            endif()
        endforeach()
        if(NOT ok)
            list(APPEND wrong "${file} includes ${header}")
        endif()
    endforeach()
endforeach()
if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "An include points up or sideways from ${folder}:\n  ${text}\n"
        "The library's DEPS in ${declared} say what the folder may use; "
        "docs/architecture.md says which way the arrows point.")
endif()
file(TOUCH "${STAMP}")
