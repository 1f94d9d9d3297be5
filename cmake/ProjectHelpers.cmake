# Registers the GoogleTest cases of `target` with CTest under `label`
# (unit, system). Cases whose names match one of the SLOW patterns (gtest
# wildcards such as "EngineEquivalence.*") carry the label "slow" instead,
# so that the quick test preset can leave them out. (One label each: the
# discovery script splits a list of labels into separate arguments.)
#
#   add_project_tests(gasrun_tests unit SLOW "EngineEquivalence.*" "Physics.*")
function(add_project_tests target label)
  cmake_parse_arguments(ARG "" "" "SLOW" ${ARGN})
  # The test programs' own code may compile with less optimisation than
  # the libraries they test (TEST_COMPILE_OPTIONS, set by the presets): the
  # code under test keeps its flags, the test bodies compile faster.
  if(TEST_COMPILE_OPTIONS)
    separate_arguments(options UNIX_COMMAND "${TEST_COMPILE_OPTIONS}")
    target_compile_options(${target} PRIVATE ${options})
  endif()
  if(NOT ARG_SLOW)
    gtest_discover_tests(${target} PROPERTIES LABELS ${label})
    return()
  endif()
  list(JOIN ARG_SLOW ":" slow)
  gtest_discover_tests(${target} TEST_FILTER "-${slow}" PROPERTIES LABELS ${label})
  # The slow cases start before the quick ones (see COST in tests/).
  gtest_discover_tests(${target} TEST_FILTER "${slow}" PROPERTIES LABELS slow COST 10)
endfunction()

# The core libraries (no Qt) also compile clean with the conversion
# warnings: every narrowing or sign change is written out.
function(add_conversion_warnings target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
