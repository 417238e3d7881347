# Read by CTest. Two hours hold the long length under emulation on a busy machine.
if(DEFINED ENV{VELA_SOAK})
    set_tests_properties(leak_test reload_test PROPERTIES TIMEOUT 7200)
endif()
