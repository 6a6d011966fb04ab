# Runs PROGRAM (test_deliberate_leak.cpp) with the suppression file
# SUPPRESSIONS and passes only when LeakSanitizer reports both its leaks:
# the array (operator new[]) and the widget (operator new; a QObject and its
# private part refer to each other, so it is an "indirect" leak), each with
# the leaking test function in its allocation stack.
# cmake -DPROGRAM=... -DSUPPRESSIONS=... -P expect_leak_report.cmake
set(function "DeliberateLeak::leaksAnArrayAndAWidget")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LSAN_OPTIONS} "suppressions=${SUPPRESSIONS}:print_suppressions=0")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

# One list item per paragraph of the report.
string(REPLACE ";" "," output "${output}")
string(REPLACE "\n\n" ";" paragraphs "${output}")
set(array_reported NO)
set(widget_reported NO)
foreach(paragraph IN LISTS paragraphs)
  if(paragraph MATCHES "leak of [0-9]+ byte" AND paragraph MATCHES "${function}")
    if(paragraph MATCHES "operator new\\[\\]")
      set(array_reported YES)
    elseif(paragraph MATCHES "operator new\\(")
      set(widget_reported YES)
    endif()
  endif()
endforeach()

if(result EQUAL 0)
  message(FATAL_ERROR "the program exited with 0: its leaks went unreported")
endif()
if(NOT output MATCHES "LeakSanitizer: detected memory leaks")
  message(FATAL_ERROR "no leak report (exit status ${result})")
endif()
if(NOT array_reported)
  message(FATAL_ERROR "the leaked array (new int[64] in ${function}) was not reported")
endif()
if(NOT widget_reported)
  message(FATAL_ERROR "the leaked widget (new QWidget in ${function}) was not reported")
endif()
