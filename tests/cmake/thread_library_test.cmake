# The DLLs' copy of the thread library follows the content of the stock library, not its date, and is refused
# when it would still allocate, free or open a handle outside the calls that thread_library.h takes over.
cmake_minimum_required(VERSION 3.25)

foreach(tool objcopy nm)
    execute_process(COMMAND ${COMPILER} -print-prog-name=${tool} OUTPUT_VARIABLE ${tool}
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${COMPILER} -print-file-name=libpthread.a OUTPUT_VARIABLE shipped
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(POINTER_BYTES EQUAL 4)
    set(c _)
endif()
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(stock ${FOLDER}/stock/libpthread.a)
set(copy ${FOLDER}/copy/libpthread.a)

function(fail what)
    message(SEND_ERROR "${what}")
endfunction()

# The stock library as it is, with an object made from the C text SOURCE (where % stands for a semicolon) added
# when there is one. Its date is set in the past, as a package upgrade keeps the package's own.
function(make_stock name source)
    file(MAKE_DIRECTORY ${FOLDER}/stock)
    file(COPY_FILE ${shipped} ${stock})
    if(source)
        string(REPLACE "%" ";" source "${source}")
        file(WRITE ${FOLDER}/${name}.c "${source}\n")
        execute_process(COMMAND ${COMPILER} -x c -c ${FOLDER}/${name}.c -o ${FOLDER}/${name}.o
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${AR} q ${stock} ${FOLDER}/${name}.o COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(COMMAND touch -d 2000-01-01 ${stock} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Makes the copy by the list in CALLS, or in the file given after the result.
function(make_copy result)
    set(calls ${CALLS})
    if(ARGC GREATER 1)
        set(calls ${ARGV1})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DSTOCK=${stock} -DCOPY=${copy} -DOBJCOPY=${objcopy} -DNM=${nm}
                            -DPOINTER_BYTES=${POINTER_BYTES} -DCALLS=${calls} -P ${RECIPE}
                    RESULT_VARIABLE status ERROR_VARIABLE said)
    set(${result} ${status} PARENT_SCOPE)
    set(said "${said}" PARENT_SCOPE)
endfunction()

function(members out)
    execute_process(COMMAND ${AR} t ${copy} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# The copy follows the content.
make_stock(plain "")
make_copy(status)
if(NOT status EQUAL 0 OR NOT EXISTS ${copy})
    fail("The stock library gave no copy: ${said}")
endif()
file(TIMESTAMP ${copy} madeAt "%s")
execute_process(COMMAND sleep 1)
make_copy(status)
file(TIMESTAMP ${copy} madeAgainAt "%s")
if(NOT status EQUAL 0 OR NOT madeAt STREQUAL madeAgainAt)
    fail("The copy was made again from the same stock library, which would link the DLLs again: ${said}")
endif()
make_stock(upgrade "int velaUpgradedPart;")
make_copy(status)
members(listing)
if(NOT status EQUAL 0 OR NOT listing MATCHES "upgrade\\.o")
    fail("The copy was not made again from a stock library of another content and an older date: ${said}")
endif()

# Each of these ways of allocating, freeing or opening a handle is refused, and named.
set(prototypes "typedef __SIZE_TYPE__ size_t;
#define IMPORTED __declspec(dllimport)
#define SYSTEM IMPORTED __stdcall")
set(cases
    "_strdup|char* _strdup(const char*)% char* f(const char* s) { return _strdup(s)% }|${c}_strdup"
    "HeapAlloc|SYSTEM void* HeapAlloc(void*, unsigned long, size_t)% void* f(void* h) { return HeapAlloc(h, 0, 1)% }|__imp_${c}HeapAlloc@12"
    "GetProcessHeap|SYSTEM void* GetProcessHeap(void)% void* f(void) { return GetProcessHeap()% }|__imp_${c}GetProcessHeap@0"
    "_aligned_malloc|void* _aligned_malloc(size_t, size_t)% void* f(void) { return _aligned_malloc(8, 8)% }|${c}_aligned_malloc"
    "imported_free|IMPORTED void free(void*)% void f(void* p) { free(p)% }|__imp_${c}free"
    "CreateMutexA|SYSTEM void* CreateMutexA(void*, int, const char*)% void* f(void) { return CreateMutexA(0, 0, 0)% }|__imp_${c}CreateMutexA@12"
    "InitializeCriticalSectionAndSpinCount|SYSTEM int InitializeCriticalSectionAndSpinCount(void*, unsigned long)% int f(void* l) { return InitializeCriticalSectionAndSpinCount(l, 1)% }|__imp_${c}InitializeCriticalSectionAndSpinCount@8"
    "InitializeCriticalSectionEx|SYSTEM int InitializeCriticalSectionEx(void*, unsigned long, unsigned long)% int f(void* l) { return InitializeCriticalSectionEx(l, 0, 0)% }|__imp_${c}InitializeCriticalSectionEx@12")
foreach(case ${cases})
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 source)
    list(GET case 2 symbol)
    if(NOT POINTER_BYTES EQUAL 4)
        string(REGEX REPLACE "@[0-9]+$" "" symbol ${symbol})
    endif()
    make_stock(${name} "${prototypes}\n${source}")
    make_copy(status)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    if(status EQUAL 0 OR NOT said MATCHES "${name}\\.o calls ${symbol} " OR EXISTS ${copy})
        fail("A stock library whose ${name}.o calls ${symbol} was not refused as it should be: ${said}")
    endif()
endforeach()

# The list is read from its own definition, without comments: an entry named in a comment, before the list or
# within it, takes over nothing.
file(READ ${CALLS} contract)
string(REPLACE "#define VELA_THREAD_LIBRARY_CALLS(VELA_CALL, VELA_IMPORT)"
               "// VELA_IMPORT(HeapAlloc, velaThreadHeapAlloc)\n#define VELA_THREAD_LIBRARY_CALLS(VELA_CALL, VELA_IMPORT)"
               contract "${contract}")
string(REPLACE "    VELA_CALL(malloc, velaThreadMalloc)"
               "    /* VELA_IMPORT(GetProcessHeap, velaThreadGetProcessHeap) */ VELA_CALL(malloc, velaThreadMalloc)"
               contract "${contract}")
file(WRITE ${FOLDER}/commented.h "${contract}")
foreach(call HeapAlloc GetProcessHeap)
    make_stock(${call} "${prototypes}\nSYSTEM void* ${call}()% void* f(void) { return ${call}()% }")
    make_copy(status ${FOLDER}/commented.h)
    string(REGEX REPLACE "[ \n]+" " " said "${said}")
    if(status EQUAL 0 OR NOT said MATCHES "${call}\\.o calls __imp_${c}${call}" OR EXISTS ${copy})
        fail("A comment that names ${call} in the list was read as an entry: ${said}")
    endif()
endforeach()
