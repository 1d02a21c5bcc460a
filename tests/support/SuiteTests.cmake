# Run by the build after a test program links (cmake -P): lists the program's tests and writes one CTest
# test per suite, "<program>:<suite>", which runs the suite's tests in one process.
# In: PROGRAM (the program's file), NAME (its target), WORKDIR, ENVIRONMENT (NAME=VALUE items joined by
# "|"), TIMEOUT (seconds), OUT (the CTest file written).
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    file(REMOVE "${OUT}")
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# A parameter's value, after "#", may hold any character: list splitting must not see one.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;\\\\]" "_" listing "${listing}")
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
string(REPLACE "|" ";" environment "${ENVIRONMENT}")

set(content "")
set(suite "")
set(runnable FALSE)
# A suite whose tests are all disabled runs nothing and gets no test.
macro(add_suite)
    if(runnable)
        set(test "${NAME}:${suite}")
        string(APPEND content
            "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
            "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
            "ENVIRONMENT [==[${environment}]==] TIMEOUT ${TIMEOUT})\n")
    endif()
endmacro()
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\. *$")
        add_suite()
        set(suite "${CMAKE_MATCH_1}")
        set(runnable FALSE)
    elseif(line MATCHES "^  +([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_"
           AND NOT suite MATCHES "(^|/)DISABLED_")
        set(runnable TRUE)
    endif()
endforeach()
add_suite()
file(WRITE "${OUT}" "${content}")
