# Test programs, and GoogleTest where it is built from source, compile at
# -O1 in an optimised build (the Windows build under Wine is a release
# build): that takes little more than half of -O3's time, and the code they test keeps
# the build's own optimisation. The donors of the test programs' precompiled
# headers are compiled the same way, so that the headers stay usable.
# Called deferred from the top CMakeLists.txt, once every target is known.

function(harix_optimise_tests_lightly)
  set(light $<$<NOT:$<CONFIG:Debug>>:-O1>)
  harix_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    string(FIND "${source_dir}/" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
    if(in_tests EQUAL 0 OR target MATCHES "^(gtest|gtest_main)$"
       OR target MATCHES "^harix_pch_(qt_core_test|qt_widgets_test|gtest)_program$")
      target_compile_options(${target} PRIVATE ${light})
    endif()
  endforeach()
endfunction()
