# Runs a command that must refuse what it is given: it ends with EXIT_CODE, writes a line
# matching MESSAGE on standard error, and leaves no OUTPUT file behind. A message alone
# proves nothing: a build step that prints its error and ends with 0 lets the build go on.
#
#   cmake -DEXIT_CODE=1 -DMESSAGE=REGEX -DOUTPUT=FILE -P expect_refusal.cmake PROGRAM [ARG...]
foreach(required EXIT_CODE MESSAGE OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "expect_refusal.cmake: ${required} is not set")
    endif()
endforeach()

# The command is what follows the script's own name on cmake's command line.
set(command)
set(after_script FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_script)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL CMAKE_CURRENT_LIST_FILE OR CMAKE_ARGV${i} MATCHES "expect_refusal\\.cmake$")
        set(after_script TRUE)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "expect_refusal.cmake: no command given")
endif()

# What an earlier run left would pass for this one's.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failures)
if(NOT status STREQUAL EXIT_CODE)
    list(APPEND failures "it ended with \"${status}\", not ${EXIT_CODE}")
endif()
if(NOT err MATCHES "${MESSAGE}")
    list(APPEND failures "its standard error does not match \"${MESSAGE}\"")
endif()
if(EXISTS "${OUTPUT}")
    list(APPEND failures "it wrote ${OUTPUT}")
endif()
if(failures)
    list(JOIN failures "; " why)
    message(FATAL_ERROR "${why}\nstandard output: ${out}\nstandard error: ${err}")
endif()
message(STATUS "refused with ${status}: ${err}")
