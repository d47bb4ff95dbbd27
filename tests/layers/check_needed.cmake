# The libraries the program needs at start-up (its DT_NEEDED entries) hold neither
# QtNetwork nor QtKeychain, which the late libraries bring when first used.
execute_process(COMMAND readelf -d ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "FAIL: readelf -d ${PROGRAM}:\n${out}")
endif()
if(NOT out MATCHES "libQt6Core")
    message(FATAL_ERROR "FAIL: no needed libraries read from ${PROGRAM}:\n${out}")
endif()
foreach(late libQt6Network libqt6keychain libgssapi_krb5 libproxy)
    if(out MATCHES "\\[${late}")
        message(FATAL_ERROR "FAIL: the program needs ${late} at start-up")
    endif()
endforeach()
message("PASS: the program loads the network and the keyring when first used")
