# The imported targets: OpenSSL::Crypto, OpenSSL::SSL and LibXml2::LibXml2; on Windows also Cryptoki.

if(NOT WIN32)
    find_package(OpenSSL 3 REQUIRED)
    find_package(LibXml2 REQUIRED)
    return()
endif()

# Sets `variable` to the folder of a cross-built dependency, which is built now unless it is cached.
function(vela_dependency name variable)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/dependency ${name} ${VELA_ARCH}
                    OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${variable} ${folder} PARENT_SCOPE)
    file(GLOB recipe ${PROJECT_SOURCE_DIR}/scripts/recipes/${name}/*)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${recipe} ${folder})
endfunction()

function(vela_import target archive headers)
    add_library(${target} STATIC IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${archive})
    target_include_directories(${target} INTERFACE ${headers})
endfunction()

vela_dependency(openssl VELA_OPENSSL_DIR)
vela_import(OpenSSL::Crypto ${VELA_OPENSSL_DIR}/lib/libcrypto.a ${VELA_OPENSSL_DIR}/include)
vela_import(OpenSSL::SSL ${VELA_OPENSSL_DIR}/lib/libssl.a ${VELA_OPENSSL_DIR}/include)
target_link_libraries(OpenSSL::Crypto INTERFACE ws2_32 crypt32)
target_link_libraries(OpenSSL::SSL INTERFACE OpenSSL::Crypto)

vela_dependency(libxml2 VELA_LIBXML2_DIR)
vela_import(LibXml2::LibXml2 ${VELA_LIBXML2_DIR}/lib/libxml2.a ${VELA_LIBXML2_DIR}/include/libxml2)
target_compile_definitions(LibXml2::LibXml2 INTERFACE LIBXML_STATIC)
target_link_libraries(LibXml2::LibXml2 INTERFACE ws2_32)

# <p11-kit/pkcs11.h> serves every platform, and its folder holds no other header of the host.
add_library(Cryptoki INTERFACE IMPORTED)
target_include_directories(Cryptoki INTERFACE /usr/include/p11-kit-1)
