# vela_private_thread_library(<target>)
# Links into a DLL a copy of the static thread library whose own allocations go to the heap that
# module_entry.cpp keeps for it and destroys at each unload. The library keeps, of each load, the record of the
# thread that called in and the locks that it made on their first use, and has nothing that would free them.
# The copy is made in the build folder and found by the name of the library that the compiler links.
function(vela_private_thread_library target)
    set(folder ${CMAKE_BINARY_DIR}/thread_library)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libpthread.a
                    OUTPUT_VARIABLE stock OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stock})
    if(${stock} IS_NEWER_THAN ${folder}/libpthread.a)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=objcopy
                        OUTPUT_VARIABLE objcopy OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        # On 32 bits a C function's symbol starts with an underscore.
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            set(c _)
        endif()
        set(renames)
        foreach(pair malloc=velaThreadMalloc calloc=velaThreadCalloc realloc=velaThreadRealloc
                     free=velaThreadFree strdup=velaThreadStrdup)
            string(REPLACE = =${c} pair ${pair})
            list(APPEND renames --redefine-sym ${c}${pair})
        endforeach()
        file(MAKE_DIRECTORY ${folder})
        execute_process(COMMAND ${objcopy} ${renames} ${stock} ${folder}/libpthread.a COMMAND_ERROR_IS_FATAL ANY)
    endif()
    target_link_directories(${target} PRIVATE ${folder})
endfunction()
