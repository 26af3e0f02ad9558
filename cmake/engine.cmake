# melo_subsystem(<name> DIRS <folders...> [WORKER])
#
# Builds the .cpp files of the folders into melo_<name> (application flavour) and, with WORKER,
# into melo_<name>_w (worker flavour: MELO_WORKER_BUILD=1, with the worker's limits). The engine
# is plain functions over global records and subsystems call each other in both directions, so
# the libraries do not link each other: a program names the subsystems it needs with
# melo_link_engine, which links them inside one rescanning group.
add_library(melo_external INTERFACE)
target_include_directories(melo_external INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(melo_external INTERFACE
  PkgConfig::GLIB PkgConfig::ICU PkgConfig::GTK PkgConfig::CAIRO PkgConfig::ALSA
  PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::FLUIDSYNTH PkgConfig::KISSFFT
  Threads::Threads ${CMAKE_DL_LIBS})

function(melo_subsystem name)
  cmake_parse_arguments(S "WORKER" "" "DIRS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS S_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  set(flavours app)
  if(S_WORKER)
    list(APPEND flavours worker)
  endif()
  foreach(flavour IN LISTS flavours)
    if(flavour STREQUAL "app")
      set(target melo_${name})
      set(is_worker 0)
    else()
      set(target melo_${name}_w)
      set(is_worker 1)
    endif()
    add_library(${target} STATIC ${sources})
    target_compile_definitions(${target} PUBLIC MELO_WORKER_BUILD=${is_worker})
    target_compile_options(${target} PRIVATE ${MELO_WARNINGS})
    target_link_libraries(${target} PUBLIC melo_external)
  endforeach()
endfunction()

# melo_link_engine(<target> <app|worker> <subsystems...>)
function(melo_link_engine target flavour)
  set(libs "")
  foreach(name IN LISTS ARGN)
    if(flavour STREQUAL "worker")
      list(APPEND libs melo_${name}_w)
    else()
      list(APPEND libs melo_${name})
    endif()
  endforeach()
  list(JOIN libs "," joined)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>" melo_external)
endfunction()
