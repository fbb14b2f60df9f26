# Run after a test executable is linked (cmake -P): lists its GoogleTest
# tests and writes the ctest file that registers them, one ctest test per
# test suite ("<prefix><Suite>"), a suite of more than QB_SUITE_CHUNK tests
# in parts of at most that many ("<prefix><Suite>.part<k>").
#
# A test binary under the sanitizers takes about half a second to start, so
# one process per suite instead of one per test saves most of the run's
# time on a small machine, while ctest still spreads the suites over every
# core. A failing part prints its suite's GoogleTest report, which names the
# failing tests.
#
# Inputs (-D): TEST_EXECUTABLE, TEST_PREFIX, TEST_WORKING_DIR,
# TEST_ENVIRONMENT (one "NAME=value"), CTEST_FILE, QB_SUITE_CHUNK.
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

# The listing: a suite line "Suite." (a typed or value-parameterized suite
# followed by a "  # ..." comment), then its tests indented by two blanks.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND suites "${current}")
    set(tests_${current} "")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT current STREQUAL "")
    list(APPEND tests_${current} "${CMAKE_MATCH_1}")
  endif()
endforeach()

# ctest's bracket arguments keep every character of a name or filter.
function(qb_bracket out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(body "")
qb_bracket(exe "${TEST_EXECUTABLE}")
qb_bracket(dir "${TEST_WORKING_DIR}")
qb_bracket(env "${TEST_ENVIRONMENT}")
foreach(suite IN LISTS suites)
  list(LENGTH tests_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count LESS_EQUAL QB_SUITE_CHUNK)
    set(parts 1)
  else()
    math(EXPR parts "(${count} + ${QB_SUITE_CHUNK} - 1) / ${QB_SUITE_CHUNK}")
  endif()
  # Parts of nearly equal size, the tests in their listed order.
  math(EXPR per "(${count} + ${parts} - 1) / ${parts}")
  set(index 0)
  foreach(part RANGE 1 ${parts})
    if(parts EQUAL 1)
      set(name "${TEST_PREFIX}${suite}")
      set(filter "${suite}.*")
    else()
      set(name "${TEST_PREFIX}${suite}.part${part}")
      set(filter "")
      foreach(k RANGE 1 ${per})
        if(index LESS count)
          list(GET tests_${suite} ${index} test)
          string(APPEND filter "${suite}.${test}:")
          math(EXPR index "${index} + 1")
        endif()
      endforeach()
      string(REGEX REPLACE ":$" "" filter "${filter}")
    endif()
    qb_bracket(qname "${name}")
    qb_bracket(qfilter "--gtest_filter=${filter}")
    string(APPEND body "add_test(${qname} ${exe} ${qfilter})\n")
    string(APPEND body "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${dir} ENVIRONMENT ${env})\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${body}")
