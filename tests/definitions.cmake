# The definition check: nothing weak in src/, and every name defined once over the engine's
# objects of each flavour (a stand-in together with its owner's definition fails it). It must
# also refuse a deliberately doubled definition and a weak one.
add_library(melo_doubled_definition OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/stand_ins/doubled_definition.cpp)
target_link_libraries(melo_doubled_definition PRIVATE melo_external)
set(MELO_CHECK_DEFINITIONS ${PROJECT_SOURCE_DIR}/cmake/check_definitions.sh)
foreach(flavour app worker)
  melo_engine_objects(objects ${flavour})
  add_test(NAME definitions.${flavour}_once
           COMMAND ${MELO_CHECK_DEFINITIONS} ${CMAKE_NM} ${PROJECT_SOURCE_DIR}/src ${objects})
endforeach()
melo_engine_objects(objects app)
add_test(NAME definitions.doubled_is_refused
         COMMAND ${MELO_CHECK_DEFINITIONS} ${CMAKE_NM} ${PROJECT_SOURCE_DIR}/src ${objects}
                 $<TARGET_OBJECTS:melo_doubled_definition>)
set_tests_properties(definitions.doubled_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "defined more than once: _Z21GetNoteSelectionTrackPK13NoteSelection:[^\n]*song/note_selections[^\n]*doubled_definition")
add_test(NAME definitions.weak_is_refused
         COMMAND ${MELO_CHECK_DEFINITIONS} ${CMAKE_NM} ${CMAKE_CURRENT_SOURCE_DIR}/stand_ins/weak_fixture ${objects})
set_tests_properties(definitions.weak_is_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "weak definition: [^\n]*weak_definition.cpp")
set_tests_properties(definitions.app_once definitions.worker_once definitions.doubled_is_refused
  definitions.weak_is_refused PROPERTIES LABELS definitions)
