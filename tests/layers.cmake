# The layers: every subsystem includes only what its DEPENDS allow (cmake/engine.cmake, the
# calls of melo_subsystem in CMakeLists.txt) and no files include each other in a circle. The
# check reads the tree when it runs, so files moved between folders are judged where they are. It
# must also refuse a platform header that includes the shell (in quotes and in angle brackets),
# and a circle of two headers (probe folders laid over the tree). The built engine objects of both
# programs refer only to names defined in their own subsystem or one of its DEPENDS (nm); a
# platform object that calls a function of a shell object, without including it, is refused, and
# so is an audio object that calls a function of the host (only the platform and the shell may).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
get_property(melo_layer_table GLOBAL PROPERTY MELO_LAYER_TABLE)
list(JOIN melo_layer_table "\n" melo_layer_text)
set(MELO_LAYER_TABLE_FILE ${CMAKE_CURRENT_BINARY_DIR}/layer_table.txt)
file(CONFIGURE OUTPUT ${MELO_LAYER_TABLE_FILE} CONTENT "${melo_layer_text}\n" @ONLY)
set(melo_check_layers ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
    --table ${MELO_LAYER_TABLE_FILE} --root ${PROJECT_SOURCE_DIR})
add_test(NAME layers.check COMMAND ${melo_check_layers})
add_test(NAME layers.upward_include_is_refused
         COMMAND ${melo_check_layers} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/upward)
set_tests_properties(layers.upward_include_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "against the layers: platform -> shell \\(platform/layers_probe.h: #include \"shell/document.h\"\\)")
add_test(NAME layers.circle_is_refused
         COMMAND ${melo_check_layers} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/circle)
set_tests_properties(layers.circle_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "circle \\(2 files\\): platform/layers_probe_a -> platform/layers_probe_b -> platform/layers_probe_a")
add_test(NAME layers.angle_include_is_refused
         COMMAND ${melo_check_layers} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/angle)
set_tests_properties(layers.angle_include_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "against the layers: platform -> shell \\(platform/layers_probe.h: #include <shell/document.h>\\)")
melo_engine_objects(melo_app_objects app)
melo_engine_objects(melo_worker_objects worker)
add_test(NAME layers.references
         COMMAND ${melo_check_layers} --nm ${CMAKE_NM} ${melo_app_objects} ${melo_worker_objects})
add_library(melo_layers_link_probe OBJECT
  ${CMAKE_CURRENT_SOURCE_DIR}/layers/link/src/platform/layers_link_probe.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/layers/link/src/shell/layers_link_probe.cpp)
set_target_properties(melo_layers_link_probe PROPERTIES UNITY_BUILD OFF)
add_test(NAME layers.upward_reference_is_refused
         COMMAND ${melo_check_layers} --nm ${CMAKE_NM} ${melo_app_objects}
                 $<TARGET_OBJECTS:melo_layers_link_probe>)
set_tests_properties(layers.upward_reference_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "reference against the layers: platform -> shell \\(platform/layers_link_probe.cpp: LayersProbeShellAnswer\\(\\), defined in shell/layers_link_probe.cpp\\)")
# The host is a layer of its own under the platform: a name it defines is the host's, not the
# platform's, so an audio object that calls a host function is refused (the host's clock is
# defined in a unity batch of the host's own in a unity build).
add_library(melo_layers_host_probe OBJECT
  ${CMAKE_CURRENT_SOURCE_DIR}/layers/host_link/src/audio/layers_host_probe.cpp)
set_target_properties(melo_layers_host_probe PROPERTIES UNITY_BUILD OFF)
add_test(NAME layers.host_reference_is_refused
         COMMAND ${melo_check_layers} --nm ${CMAKE_NM} ${melo_app_objects}
                 $<TARGET_OBJECTS:melo_layers_host_probe>)
set_tests_properties(layers.host_reference_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "reference against the layers: audio -> host \\(audio/layers_host_probe.cpp: host::Clock_NowMicros\\(\\), defined in (host/clock.cpp|(\\./)?Unity/unity_[0-9]+_cxx.cxx.o)\\)")
# The globals rule (cmake/check_globals.py): a mutable global is declared in its subsystem's
# globals header, and no subsystem writes another's globals; what is still left is listed in
# cmake/globals_baseline.txt, and anything beyond it is refused (probe folders laid over the tree).
set(melo_check_globals ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check_globals.py
    --root ${PROJECT_SOURCE_DIR} --baseline ${PROJECT_SOURCE_DIR}/cmake/globals_baseline.txt)
add_test(NAME layers.globals COMMAND ${melo_check_globals})
add_test(NAME layers.misplaced_global_is_refused
         COMMAND ${melo_check_globals} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/globals_declared)
set_tests_properties(layers.misplaced_global_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "against the globals rule: dialogs/globals_probe.h: ProbeDialogRow is a mutable global of dialogs declared outside dialogs_globals.h")
add_test(NAME layers.foreign_global_write_is_refused
         COMMAND ${melo_check_globals} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/globals_write)
set_tests_properties(layers.foreign_global_write_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "against the globals rule: shell writes song's g_TLInstruments \\([0-9]+ places, [0-9]+ allowed\\):.* shell/globals_probe.cpp:4")
# Writes the check must see besides assignments, one probe file a kind: through a reference or
# a pointer bound to the record first (an element, the table, a range-for's variable), as the
# destination of the C byte functions and of std algorithms, and by a container's member call.
set(melo_global_write_kinds
  "reference\;song's g_TLTracks\;globals_reference.cpp:6"
  "element_pointer\;song's g_TLTracks\;globals_pointer.cpp:6"
  "table_pointer\;song's g_TLTrackMarks\;globals_pointer.cpp:8"
  "range_for\;song's g_TLTracks\;globals_range_for.cpp:5"
  "memset\;song's g_TLTracks\;globals_byte_copy.cpp:7"
  "memcpy\;song's g_TLTrackMarks\;globals_byte_copy.cpp:8"
  "std_copy\;song's g_TLTrackMarks\;globals_algorithm.cpp:10"
  "std_swap\;song's g_TLTracks\;globals_algorithm.cpp:11"
  "member_call\;rhythm's g_RhythmDiagnostics\;globals_member_call.cpp:4")
set(melo_global_write_kind_tests)
foreach(kind IN LISTS melo_global_write_kinds)
  list(GET kind 0 name)
  list(GET kind 1 record)
  list(GET kind 2 place)
  add_test(NAME layers.foreign_global_write_by_${name}_is_refused
           COMMAND ${melo_check_globals} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/globals_write_kinds)
  set_tests_properties(layers.foreign_global_write_by_${name}_is_refused PROPERTIES
    PASS_REGULAR_EXPRESSION "against the globals rule: shell writes ${record} \\([0-9]+ places, [0-9]+ allowed\\):[^\n]* shell/${place}( |\n)")
  list(APPEND melo_global_write_kind_tests layers.foreign_global_write_by_${name}_is_refused)
endforeach()
add_test(NAME layers.foreign_global_read_is_allowed
         COMMAND ${melo_check_globals} --overlay ${CMAKE_CURRENT_SOURCE_DIR}/layers/globals_read)
set_tests_properties(layers.check layers.upward_include_is_refused layers.circle_is_refused
  layers.angle_include_is_refused layers.references layers.upward_reference_is_refused
  layers.host_reference_is_refused
  layers.globals layers.misplaced_global_is_refused layers.foreign_global_write_is_refused
  layers.foreign_global_read_is_allowed ${melo_global_write_kind_tests}
  PROPERTIES LABELS layers)
