# vela_private_thread_library(<target>)
# Links into a DLL a copy of the static thread library whose allocations and handles go to the functions of
# component/lib/support/thread_library.cpp, which the DLL's entry point gives back at each unload (see
# thread_library.h for why). The copy is made in the build folder and found by the name of the library that
# the compiler links. It is made at configure time, and again at build time whenever the content of the stock
# library, of the list in thread_library.h or of this file has changed, whatever their dates.
#
# Run as a script (cmake -DSTOCK=... -DCOPY=... -DOBJCOPY=... -DNM=... -DPOINTER_BYTES=4|8 -DCALLS=... -P
# thread_library.cmake), it makes the copy. It fails, saying which object calls what, when the copy would still
# allocate, free or open a handle in a way that the list does not take over.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
set(vela_thread_library_recipe ${CMAKE_CURRENT_LIST_FILE})
get_filename_component(vela_thread_library_calls
                       ${CMAKE_CURRENT_LIST_DIR}/../component/lib/support/thread_library.h ABSOLUTE)

# The functions of the C runtime and of the system that allocate or free memory, or open a handle, under their
# C names. Those that the list takes over must be called as it says; the others not at all.
set(vela_guarded_calls
    # The C runtime's heap.
    malloc calloc realloc free _recalloc _expand _msize _strdup strdup _wcsdup wcsdup _mbsdup _strndup strndup
    _aligned_malloc _aligned_realloc _aligned_recalloc _aligned_free _aligned_msize _aligned_offset_malloc
    _aligned_offset_realloc _aligned_offset_recalloc _malloc_base _calloc_base _realloc_base _free_base
    _malloca _freea _tempnam _wtempnam _fullpath _wfullpath _getcwd _wgetcwd _getdcwd _wgetdcwd
    # The system's heaps.
    HeapAlloc HeapReAlloc HeapFree HeapSize HeapCreate HeapDestroy GetProcessHeap GetProcessHeaps
    RtlAllocateHeap RtlReAllocateHeap RtlFreeHeap LocalAlloc LocalReAlloc LocalFree GlobalAlloc GlobalReAlloc
    GlobalFree CoTaskMemAlloc CoTaskMemRealloc CoTaskMemFree VirtualAlloc VirtualAllocEx VirtualFree
    # Handles.
    CloseHandle NtClose DuplicateHandle CreateEventA CreateEventW CreateEventExA CreateEventExW CreateMutexA
    CreateMutexW CreateMutexExA CreateMutexExW CreateSemaphoreA CreateSemaphoreW CreateSemaphoreExA
    CreateSemaphoreExW CreateWaitableTimerA CreateWaitableTimerW CreateWaitableTimerExA CreateWaitableTimerExW
    OpenEventA OpenEventW OpenMutexA OpenMutexW OpenSemaphoreA OpenSemaphoreW OpenWaitableTimerA
    OpenWaitableTimerW CreateThread CreateRemoteThread CreateRemoteThreadEx _beginthread _beginthreadex
    OpenThread OpenProcess CreateFileA CreateFileW CreateFile2 CreateFileMappingA CreateFileMappingW
    CreateIoCompletionPort CreateTimerQueue CreateTimerQueueTimer RegisterWaitForSingleObject
    NtCreateEvent NtCreateMutant NtCreateSemaphore NtDuplicateObject NtOpenThread NtOpenProcess
    # Locks, each of which keeps a block on the process heap until it is deleted.
    InitializeCriticalSection InitializeCriticalSectionAndSpinCount InitializeCriticalSectionEx
    DeleteCriticalSection RtlInitializeCriticalSection RtlInitializeCriticalSectionAndSpinCount
    RtlInitializeCriticalSectionEx RtlDeleteCriticalSection)

# The undefined symbols of an archive, as "member symbol" items.
function(vela_undefined_symbols nm archive out)
    execute_process(COMMAND ${nm} -A -P -u ${archive} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "\\[[^]\n]+\\]: [^ \n]+" items "${listing}")
    list(TRANSFORM items REPLACE "^\\[([^]]+)\\]: " "\\1 ")
    set(${out} ${items} PARENT_SCOPE)
endfunction()

function(vela_copy_thread_library stock copy objcopy nm pointerBytes calls)
    file(SHA256 ${stock} stockHash)
    file(SHA256 ${calls} callsHash)
    file(SHA256 ${vela_thread_library_recipe} recipeHash)
    set(made "${stockHash} ${callsHash} ${recipeHash} ${pointerBytes}")
    if(EXISTS ${copy} AND EXISTS ${copy}.made)
        file(READ ${copy}.made madeBefore)
        if(madeBefore STREQUAL made)
            return()
        endif()
    endif()
    file(REMOVE ${copy} ${copy}.made)

    # On 32 bits a C function's symbol starts with an underscore, and that of a system function's import pointer
    # ends with the size of its arguments.
    if(pointerBytes EQUAL 4)
        set(c _)
    endif()
    vela_undefined_symbols(${nm} ${stock} stockCalls)
    # The entries of the list alone: its definition, up to the first line that does not go on, without comments.
    file(READ ${calls} contract)
    string(FIND "${contract}" "#define VELA_THREAD_LIBRARY_CALLS(" start)
    if(start EQUAL -1)
        message(FATAL_ERROR "${calls} holds no list of the calls that it takes over.")
    endif()
    string(SUBSTRING "${contract}" ${start} -1 contract)
    string(REGEX MATCH "^([^\n]*\\\\\n)*[^\n]*" contract "${contract}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" contract "${contract}")
    string(REGEX MATCHALL "VELA_(CALL|IMPORT)\\([A-Za-z0-9_]+, [A-Za-z0-9_]+\\)" listed "${contract}")
    set(renames)
    foreach(entry ${listed})
        string(REGEX MATCH "VELA_(CALL|IMPORT)\\(([A-Za-z0-9_]+), ([A-Za-z0-9_]+)\\)" parts ${entry})
        set(theirs ${CMAKE_MATCH_2})
        set(ours ${c}${CMAKE_MATCH_3})
        if(CMAKE_MATCH_1 STREQUAL CALL)
            list(APPEND renames --redefine-sym ${c}${theirs}=${ours})
        else()
            set(pointers ${stockCalls})
            list(FILTER pointers INCLUDE REGEX " __imp_${c}${theirs}(@[0-9]+)?$")
            list(TRANSFORM pointers REPLACE "^[^ ]+ " "")
            list(REMOVE_DUPLICATES pointers)
            foreach(pointer ${pointers})
                list(APPEND renames --redefine-sym ${pointer}=${ours})
            endforeach()
        endif()
    endforeach()

    get_filename_component(folder ${copy} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${objcopy} ${renames} ${stock} ${copy}.new COMMAND_ERROR_IS_FATAL ANY)
    vela_undefined_symbols(${nm} ${copy}.new copyCalls)
    set(strays)
    foreach(item ${copyCalls})
        string(REGEX REPLACE "^[^ ]+ " "" symbol ${item})
        string(REGEX REPLACE "^__imp_" "" name ${symbol})
        if(c AND name MATCHES "^_([^@]+)(@[0-9]+)?$")
            set(name ${CMAKE_MATCH_1})
        endif()
        if(name IN_LIST vela_guarded_calls)
            string(REPLACE " " " calls " stray ${item})
            list(APPEND strays "  ${stray}")
        endif()
    endforeach()
    if(strays)
        file(REMOVE ${copy}.new)
        list(REMOVE_DUPLICATES strays)
        list(JOIN strays "\n" strays)
        message(FATAL_ERROR
                "The thread library ${stock} allocates, frees or opens a handle outside the calls that "
                "${calls} takes over:\n${strays}\n"
                "The DLL would free into its own heap what the C runtime allocated, or the reverse, and what the "
                "library holds would outlive the DLL. Give each such call a stand-in in that list and in "
                "thread_library.cpp.")
    endif()
    file(RENAME ${copy}.new ${copy})
    file(WRITE ${copy}.made "${made}")
endfunction()

function(vela_private_thread_library target)
    set(copy ${CMAKE_BINARY_DIR}/thread_library/libpthread.a)
    if(NOT TARGET thread_library_copy)
        foreach(tool objcopy nm)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-prog-name=${tool}
                            OUTPUT_VARIABLE ${tool} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libpthread.a
                        OUTPUT_VARIABLE stock OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        vela_copy_thread_library(${stock} ${copy} ${objcopy} ${nm} ${CMAKE_SIZEOF_VOID_P}
                                 ${vela_thread_library_calls})
        # A package upgrade keeps the package's dates, so the build looks at the content each time.
        add_custom_target(thread_library_copy
                          COMMAND ${CMAKE_COMMAND} -DSTOCK=${stock} -DCOPY=${copy} -DOBJCOPY=${objcopy} -DNM=${nm}
                                  -DPOINTER_BYTES=${CMAKE_SIZEOF_VOID_P} -DCALLS=${vela_thread_library_calls}
                                  -P ${vela_thread_library_recipe}
                          BYPRODUCTS ${copy} VERBATIM)
    endif()
    add_dependencies(${target} thread_library_copy)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${copy})
    target_link_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/thread_library)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vela_copy_thread_library(${STOCK} ${COPY} ${OBJCOPY} ${NM} ${POINTER_BYTES} ${CALLS})
endif()
