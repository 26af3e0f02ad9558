# melo_subsystem(<name> DIRS <folders...> [WORKER | APP_ONLY] [WORKER_FILES <files...>])
#
# Builds the .cpp files of the folders into the object library melo_<name> (application flavour)
# and, with WORKER, into melo_<name>_w (worker flavour: MELO_WORKER_BUILD=1, with the worker's
# limits). A subsystem without WORKER gives the worker flavour only its stand-ins file
# (<folder>/<name>_stand_ins.cpp) when it has one: the calls that code shared with the worker
# makes into a subsystem that is not built yet. APP_ONLY keeps even those out of the worker: for
# a subsystem whose stand-ins only application code calls and that lean on application code.
# WORKER_FILES adds files of a subsystem without WORKER to the worker flavour beside its
# stand-ins: records of the subsystem that code shared with the worker reads.
#
# Every program links every object of its flavour (melo_link_engine), never archives: a name
# defined twice, for example by a stand-in and by its owner's real code, is a link error and
# never a silent choice of whichever object the linker met first.
add_library(melo_external INTERFACE)
target_include_directories(melo_external INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(melo_external INTERFACE
  PkgConfig::GLIB PkgConfig::ICU PkgConfig::GTK PkgConfig::CAIRO PkgConfig::ALSA
  PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::FLUIDSYNTH PkgConfig::KISSFFT
  Threads::Threads ${CMAKE_DL_LIBS})


function(melo_add_engine_library target is_worker sources)
  add_library(${target} OBJECT ${sources})
  target_compile_definitions(${target} PUBLIC MELO_WORKER_BUILD=${is_worker})
  target_compile_options(${target} PRIVATE ${MELO_WARNINGS})
  target_link_libraries(${target} PUBLIC melo_external)
  if(is_worker)
    set_property(GLOBAL APPEND PROPERTY MELO_WORKER_ENGINE ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY MELO_APP_ENGINE ${target})
  endif()
endfunction()

function(melo_subsystem name)
  cmake_parse_arguments(S "WORKER;APP_ONLY" "" "DIRS;WORKER_FILES" ${ARGN})
  set(sources "")
  set(stand_ins "")
  foreach(dir IN LISTS S_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${name}_stand_ins.cpp)
      list(APPEND stand_ins ${PROJECT_SOURCE_DIR}/${dir}/${name}_stand_ins.cpp)
    endif()
  endforeach()
  if(NOT sources)
    return()
  endif()
  melo_add_engine_library(melo_${name} 0 "${sources}")
  if(S_WORKER)
    melo_add_engine_library(melo_${name}_w 1 "${sources}")
  elseif((stand_ins OR S_WORKER_FILES) AND NOT S_APP_ONLY)
    list(TRANSFORM S_WORKER_FILES PREPEND ${PROJECT_SOURCE_DIR}/)
    set(worker_sources ${stand_ins} ${S_WORKER_FILES})
    melo_add_engine_library(melo_${name}_w 1 "${worker_sources}")
  endif()
endfunction()

# melo_link_engine(<target> <app|worker>): links every engine object of the flavour.
function(melo_link_engine target flavour)
  if(flavour STREQUAL "worker")
    get_property(libs GLOBAL PROPERTY MELO_WORKER_ENGINE)
  else()
    get_property(libs GLOBAL PROPERTY MELO_APP_ENGINE)
  endif()
  target_link_libraries(${target} PRIVATE ${libs} melo_external)
endfunction()

# melo_engine_objects(<out-var> <app|worker>): the engine's object files of the flavour (a
# generator expression, for tests that inspect them).
function(melo_engine_objects out flavour)
  if(flavour STREQUAL "worker")
    get_property(libs GLOBAL PROPERTY MELO_WORKER_ENGINE)
  else()
    get_property(libs GLOBAL PROPERTY MELO_APP_ENGINE)
  endif()
  set(objects "")
  foreach(lib IN LISTS libs)
    list(APPEND objects "$<TARGET_OBJECTS:${lib}>")
  endforeach()
  set(${out} "${objects}" PARENT_SCOPE)
endfunction()
