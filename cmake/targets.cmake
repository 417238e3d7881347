# The two kinds of target. WINDOWS_SOURCES and WINDOWS_LINKS are left out of the native build.

macro(vela_parse_target_arguments)
    cmake_parse_arguments(arg DISPLAY "" "SOURCES;WINDOWS_SOURCES;LINKS;WINDOWS_LINKS" ${ARGN})
    if(WIN32)
        list(APPEND arg_SOURCES ${arg_WINDOWS_SOURCES})
        list(APPEND arg_LINKS ${arg_WINDOWS_LINKS})
    endif()
endmacro()

# vela_library(<name> SOURCES ... [WINDOWS_SOURCES ...] [LINKS ...] [WINDOWS_LINKS ...])
# A static library.
function(vela_library name)
    vela_parse_target_arguments(${ARGN})
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
endfunction()

# vela_test(<name> [DISPLAY] SOURCES ... [WINDOWS_SOURCES ...] [LINKS ...] [WINDOWS_LINKS ...])
# A GoogleTest program, linked with the rig. It is one CTest entry, as a process starts slowly under emulation.
# With DISPLAY it can show windows, on a screen of its own.
function(vela_test name)
    vela_parse_target_arguments(${ARGN})
    if(NOT arg_SOURCES AND NOT WIN32)
        return()
    endif()
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE rig_main ${arg_LINKS} rig)
    add_dependencies(${name} fixtures)
    if(arg_DISPLAY)
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-display ${VELA_ARCH} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
    else()
        add_test(NAME ${name} COMMAND ${name})
        # On a developer's own screen, a PIN dialog would wait for an answer.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION DISPLAY=unset:)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT UBSAN_OPTIONS=print_stacktrace=1)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/thread_library.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/module_entry.cmake)

# vela_module(<target>)
# Gives a DLL the entry point that returns, at each unload, the thread-local storage slots that it kept and
# what its thread library allocated and opened.
function(vela_module target)
    target_sources(${target} PRIVATE ${vela_module_entry_sources})
    vela_private_thread_library(${target})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(${target} PRIVATE -Wl,--entry=_VelaModuleEntry@12)
    else()
        target_link_options(${target} PRIVATE -Wl,--entry=VelaModuleEntry)
    endif()
endfunction()
