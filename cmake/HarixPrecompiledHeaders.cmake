# Qt's and GoogleTest's headers take most of each file's compile time
# (several seconds per file under the sanitizers). They are compiled once per
# kind of target, in a small donor target, and every target of that kind
# reuses the result. A compiler that cannot use a precompiled header (other
# flags, another compiler) includes the same header as text: the build never
# depends on it, it only goes faster.
#
#   harix_share_precompiled_headers()   at the end of the top CMakeLists.txt
option(HARIX_PCH "Precompile Qt's and GoogleTest's headers once per kind of target" ON)

set(HARIX_PCH_DONOR_SOURCE ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaderDonor.cpp)

# Every target of this directory and the ones below it.
function(harix_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    harix_collect_targets(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The libraries a target links, directly or through the targets it links.
function(harix_linked_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    set(linked "")
    foreach(property ${properties})
      get_target_property(libraries ${current} ${property})
      if(libraries)
        list(APPEND linked ${libraries})
      endif()
    endforeach()
    foreach(library ${linked})
      # Generator expressions (a link only in some configurations) are left out.
      if(NOT library MATCHES "^\\$<")
        list(APPEND queue ${library})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# A donor: a target of one small file, linked like the targets that reuse
# its header, so that it is compiled with their flags and definitions. A
# program's files and a library's differ in one (-fPIE against -fPIC), which
# a precompiled header must share: each kind has a donor of either type.
function(harix_pch_donor name)
  cmake_parse_arguments(DONOR "" "" "LINK;HEADERS" ${ARGN})
  # Built only where a target reuses their header.
  add_library(${name}_library OBJECT EXCLUDE_FROM_ALL ${HARIX_PCH_DONOR_SOURCE})
  add_executable(${name}_program EXCLUDE_FROM_ALL ${HARIX_PCH_DONOR_SOURCE})
  set(headers "")
  foreach(header ${DONOR_HEADERS})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  foreach(donor ${name}_library ${name}_program)
    target_link_libraries(${donor} PRIVATE ${DONOR_LINK})
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_precompile_headers(${donor} PRIVATE ${headers})
  endforeach()
endfunction()

function(harix_share_precompiled_headers)
  if(NOT HARIX_PCH)
    return()
  endif()
  # The donors, each with the headers its kind of target includes most. A
  # whole module's header (<QtWidgets>) would cost each file more to load
  # than it saves. Libraries of the core and the consoles; test programs of
  # the core and of the window (QtTest brings all of QtCore); programs of
  # GoogleTest. The window's libraries and the programs' main() files gain
  # less than their donor would cost.
  set(kinds "")
  if(TARGET Qt5::Core)
    set(core_headers <QObject> <QString> <QStringList> <QByteArray> <QVector> <QVariantMap> <QHash>
                     <QThread> <QFileInfo> <QCoreApplication> <algorithm> <functional> <memory> <vector>)
    harix_pch_donor(harix_pch_qt_core LINK Qt5::Core HEADERS ${core_headers})
    harix_pch_donor(harix_pch_qt_core_test LINK Qt5::Core Qt5::Test HEADERS <QtTest> ${core_headers})
    harix_pch_donor(harix_pch_qt_widgets_test LINK Qt5::Widgets Qt5::Test
                    HEADERS <QtTest> <QApplication> <QWidget> <QComboBox> <QPushButton> <QLabel> <QToolButton>
                            <QCheckBox> <QProgressBar> <QTabWidget> ${core_headers})
    list(APPEND kinds qt_core_library qt_core_test_program qt_widgets_test_program)
  endif()
  if(TARGET GTest::gtest)
    harix_pch_donor(harix_pch_gtest LINK GTest::gtest HEADERS <gtest/gtest.h> <cstdint> <string> <vector>)
    list(APPEND kinds gtest_program)
  endif()

  harix_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    if(target MATCHES "^harix_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(form program)
    elseif(type MATCHES "^(STATIC|SHARED|OBJECT|MODULE)_LIBRARY$")
      set(form library)
    else()
      continue()
    endif()
    # Targets with C++ sources only; the others (C programs) are left as they are.
    get_target_property(sources ${target} SOURCES)
    set(cxx FALSE)
    foreach(source ${sources})
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx TRUE)
      elseif(source MATCHES "\\.c$")
        set(cxx FALSE)
        break()
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()

    harix_linked_closure(${target} closure)
    set(kind "")
    if("Qt5::Test" IN_LIST closure AND "Qt5::Widgets" IN_LIST closure)
      set(kind qt_widgets_test)
    elseif("Qt5::Test" IN_LIST closure AND NOT "Qt5::Gui" IN_LIST closure)
      set(kind qt_core_test)
    elseif("Qt5::Core" IN_LIST closure AND NOT "Qt5::Gui" IN_LIST closure)
      set(kind qt_core)
    elseif(NOT "Qt5::Core" IN_LIST closure AND ("GTest::gtest" IN_LIST closure OR "gtest" IN_LIST closure))
      set(kind gtest)
    endif()
    if(NOT kind OR NOT "${kind}_${form}" IN_LIST kinds)
      continue()
    endif()
    message(VERBOSE "${target}: the precompiled headers of ${kind}")
    target_precompile_headers(${target} REUSE_FROM harix_pch_${kind}_${form})
    # A test program's moc file is included by its test's own file: the one
    # AUTOMOC adds is empty, and loading the header would be all its cost.
    if(form STREQUAL "program")
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
