# How every target is compiled and linked.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wshadow;-Wconversion;-Wno-sign-conversion;-Werror>")
# Token keys need RSA_METHOD and EC_KEY_METHOD, and old containers DES: OpenSSL 3 deprecates all three.
add_compile_definitions(_GLIBCXX_ASSERTIONS OPENSSL_SUPPRESS_DEPRECATED)
include_directories(${PROJECT_SOURCE_DIR}/component/lib ${PROJECT_SOURCE_DIR})

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-O2;-ffunction-sections;-fdata-sections>")
    add_link_options(-static -Wl,--gc-sections)
    # Include folders go on the command line, where ccache and clang-tidy see them.
    set(CMAKE_CXX_USE_RESPONSE_FILE_FOR_INCLUDES OFF)
else()
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer ${sanitizers})
    # Newer kernels may load a position-independent program where clang 14's AddressSanitizer keeps its heap.
    add_link_options(${sanitizers} -no-pie)
endif()

find_program(CCACHE ccache)
if(CCACHE)
    # With relative paths, checkouts share their results.
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
endif()
