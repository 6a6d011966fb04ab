# Runs the layer check on a tree that breaks each of its rules once and
# fails unless every fault is reported.
#   cmake -DCHECK=<check_layers.cmake> -DROOT=<fault tree> -P expect_layer_faults.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree that breaks its rules")
endif()
# CMake wraps long messages: compare with the white space collapsed.
string(REGEX REPLACE "[ \t\r\n]+" " " report "${out}${err}")
foreach(fault
    "device/UsesQt.h includes QString: its layer is plain C++"
    "core/ReachesUp.h includes ui/Panel.h, above its layer"
    "core/ReachesUp.h includes ../app/Window.h, a path that climbs out of its folder"
    "core/ReachesUp.h includes QtWidgets/QWidget, a Qt module its layer may not use"
    "core/ReachesUp.h includes QtGui, a Qt module its layer may not use"
    "core/Loop.h includes itself through other files")
  string(FIND "${report}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${fault}\nreport: ${report}")
  endif()
endforeach()
# The Qt headers a layer may use and system headers in folders pass.
foreach(allowed "QtGlobal" "sys/stat.h" "ui/Panel.h includes QtWidgets")
  string(FIND "${report}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "reported although allowed: ${allowed}\nreport: ${report}")
  endif()
endforeach()
# Both forms of the same include count: angle brackets and an indented line.
string(REGEX MATCHALL "core/ReachesUp.h includes ui/Panel.h" both "${report}")
list(LENGTH both count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected both includes of ui/Panel.h reported, got ${count}")
endif()
message(STATUS "every layer fault reported")
