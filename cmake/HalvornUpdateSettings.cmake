# Update checker build settings: the Ed25519 key that signs the update list, the
# list's address and the maker's home page. There is no default in the code:
# configuring stops here unless the cache holds usable values (see DevSettings).
#
# Sets HALVORN_UPDATE_SETTINGS_DIR to the folder holding the generated header
# "HalvornUpdateSettings.h".

set(_halvornKey "${HALVORN_UPDATE_PUBLIC_KEY}")
string(STRIP "${_halvornKey}" _halvornKey)
string(TOLOWER "${_halvornKey}" _halvornKey)

if(_halvornKey STREQUAL "")
    message(FATAL_ERROR
        "HALVORN_UPDATE_PUBLIC_KEY is not set. Pass the update-signing public key "
        "(64 hex digits), e.g. cmake -C cmake/DevSettings.cmake ...")
endif()

if(NOT _halvornKey MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR
        "HALVORN_UPDATE_PUBLIC_KEY must be 64 hex digits; it holds other characters: '${HALVORN_UPDATE_PUBLIC_KEY}'")
endif()

string(LENGTH "${_halvornKey}" _halvornKeyLength)
if(NOT _halvornKeyLength EQUAL 64)
    message(FATAL_ERROR
        "HALVORN_UPDATE_PUBLIC_KEY must be 64 hex digits (32 bytes); it has ${_halvornKeyLength}.")
endif()

# The eight points of small order, compared without the sign bit (the top bit of
# the last byte) and including the non-canonical encodings of 0 and 1. With such
# a key a signature made without any private key verifies for every message.
set(_halvornSmallOrderKeys
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0100000000000000000000000000000000000000000000000000000000000000"
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"
    "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"
    "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f")

string(SUBSTRING "${_halvornKey}" 0 62 _halvornKeyHead)
string(SUBSTRING "${_halvornKey}" 62 2 _halvornKeyLast)
math(EXPR _halvornKeyLastMasked "0x${_halvornKeyLast} & 0x7f" OUTPUT_FORMAT HEXADECIMAL)
string(SUBSTRING "${_halvornKeyLastMasked}" 2 -1 _halvornKeyLastMasked)
string(LENGTH "${_halvornKeyLastMasked}" _halvornLastLength)
if(_halvornLastLength EQUAL 1)
    set(_halvornKeyLastMasked "0${_halvornKeyLastMasked}")
endif()
set(_halvornKeyNoSign "${_halvornKeyHead}${_halvornKeyLastMasked}")

if(_halvornKeyNoSign IN_LIST _halvornSmallOrderKeys)
    message(FATAL_ERROR
        "HALVORN_UPDATE_PUBLIC_KEY is a point of small order (${_halvornKey}); every forged "
        "update list would verify with it. Use the real update-signing public key.")
endif()

# A full check with libsodium: canonical, on the curve and in the prime-order
# subgroup. The result is cached per key so reconfiguring stays fast.
if(NOT HALVORN_UPDATE_KEY_CHECKED STREQUAL _halvornKey)
    pkg_check_modules(HALVORN_SODIUM_CHECK QUIET libsodium)
    if(HALVORN_SODIUM_CHECK_FOUND)
        set(_halvornCheckDir "${CMAKE_BINARY_DIR}/update-key-check")
        set(_halvornKeyBytes "")
        foreach(_i RANGE 0 62 2)
            string(SUBSTRING "${_halvornKey}" ${_i} 2 _byte)
            string(APPEND _halvornKeyBytes "0x${_byte},")
        endforeach()
        file(WRITE "${_halvornCheckDir}/check.c"
            "#include <sodium.h>\n"
            "int main (void) {\n"
            "    static const unsigned char key[32] = { ${_halvornKeyBytes} };\n"
            "    if (sodium_init() < 0) return 2;\n"
            "    return crypto_core_ed25519_is_valid_point (key) == 1 ? 0 : 1;\n"
            "}\n")
        try_run(_halvornKeyRun _halvornKeyCompiled
            "${_halvornCheckDir}/build" "${_halvornCheckDir}/check.c"
            CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${HALVORN_SODIUM_CHECK_INCLUDE_DIRS}"
                        "-DLINK_DIRECTORIES=${HALVORN_SODIUM_CHECK_LIBRARY_DIRS}"
            LINK_LIBRARIES ${HALVORN_SODIUM_CHECK_LIBRARIES}
            COMPILE_OUTPUT_VARIABLE _halvornKeyCompileOutput)
        if(NOT _halvornKeyCompiled)
            message(FATAL_ERROR "Could not build the update key check against libsodium:\n${_halvornKeyCompileOutput}")
        endif()
        if(NOT _halvornKeyRun EQUAL 0)
            message(FATAL_ERROR
                "HALVORN_UPDATE_PUBLIC_KEY (${_halvornKey}) is not a usable Ed25519 public key "
                "(not a point of the curve's prime-order group).")
        endif()
    endif()
    set(HALVORN_UPDATE_KEY_CHECKED "${_halvornKey}" CACHE INTERNAL "Update key that passed the configure check")
endif()

function(_halvorn_check_https_setting name)
    set(value "${${name}}")
    if(NOT value MATCHES "^https://[^/?#@\\\\%\" \t]+(/[^\" \t\\\\]*)?$")
        message(FATAL_ERROR "${name} must be an https:// address without spaces, quotes or back-slashes; it is '${value}'.")
    endif()
endfunction()

_halvorn_check_https_setting(HALVORN_UPDATE_LIST_URL)
_halvorn_check_https_setting(HALVORN_HOME_PAGE_URL)

if(NOT HALVORN_UPDATE_LIST_URL MATCHES "^https://[^/]+/updates/manifest\\.json$")
    message(FATAL_ERROR "HALVORN_UPDATE_LIST_URL must end in the path /updates/manifest.json; it is '${HALVORN_UPDATE_LIST_URL}'.")
endif()

set(HALVORN_UPDATE_KEY_BYTES "")
foreach(_i RANGE 0 62 2)
    string(SUBSTRING "${_halvornKey}" ${_i} 2 _byte)
    if(_i GREATER 0)
        string(APPEND HALVORN_UPDATE_KEY_BYTES ", ")
    endif()
    string(APPEND HALVORN_UPDATE_KEY_BYTES "0x${_byte}")
endforeach()

set(HALVORN_UPDATE_SETTINGS_DIR "${CMAKE_BINARY_DIR}/generated/update")
file(CONFIGURE OUTPUT "${HALVORN_UPDATE_SETTINGS_DIR}/HalvornUpdateSettings.h" @ONLY CONTENT
"// Generated at configure time from the update build settings; do not edit.
#pragma once

namespace halvornbuild
{
    // Ed25519 public key of the update-signing key, 32 bytes in their standard order.
    static constexpr unsigned char updatePublicKey[32] = { @HALVORN_UPDATE_KEY_BYTES@ };
    static constexpr const char* updateListUrl = \"@HALVORN_UPDATE_LIST_URL@\";
    static constexpr const char* homePageUrl = \"@HALVORN_HOME_PAGE_URL@\";
}
")
