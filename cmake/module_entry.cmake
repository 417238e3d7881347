# The entry point that vela_module (targets.cmake) gives a DLL, which returns at each unload the thread-local
# storage slots that the DLL kept and what its thread library allocated and opened. The card's module that
# scripts/recipes/softhsm2 builds for the tests is given it too.
#
# Run as a script (cmake -P module_entry.cmake), it prints each file that a build of the entry reads, one to a
# line, so that scripts/dependency builds that module again when one of them changes.

get_filename_component(vela_module_entry_folder ${CMAKE_CURRENT_LIST_DIR}/../component/lib/support ABSOLUTE)
set(vela_module_entry_sources ${vela_module_entry_folder}/module_entry.cpp
                              ${vela_module_entry_folder}/thread_library.cpp)
set(vela_module_entry_files
    ${vela_module_entry_sources} ${vela_module_entry_folder}/thread_library.h ${vela_module_entry_folder}/library.h
    ${vela_module_entry_folder}/owned.h ${CMAKE_CURRENT_LIST_DIR}/thread_library.cmake ${CMAKE_CURRENT_LIST_FILE})

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    foreach(file IN LISTS vela_module_entry_files)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${file})
    endforeach()
endif()
