# melo_subsystem(<name> DIRS <folders...> [WORKER | FLAVOURED | APP_ONLY] [WORKER_FILES <files...>]
#                [FLAVOURED_FILES <files...>] DEPENDS [<subsystems...>] [OWN_LAYER <folders...>]
#                [EXCEPT <"from -> to: reason">...])
#
# DEPENDS lists exactly the subsystems whose headers the subsystem's files may include, and whose
# definitions its objects may refer to (its own always; ARCHITECTURE.md section 7). OWN_LAYER names
# folders of DIRS that are a layer of their own under the subsystem, including no subsystem
# (src/host under the platform), each compiled into an object library of its own (melo_host). EXCEPT
# allows one include or reference that runs against the layers until it is moved: a pair of
# subsystems, a circle of files ("song/a -> song/b -> song/a: reason", a file being a header and its
# source), or named definitions that a subsystem's objects refer to ("song -> editing (SetNoteMode):
# reason"). The layers tests (tests/layers.cmake) check the tree and the built objects against these
# with cmake/check_layers.py.
#
# The engine is compiled once for both programs: the worker's limits and behaviours are chosen at
# start-up (melo::SetWorkerProgram, src/platform/program_flavour.h), not by a compile definition.
# Each subsystem's .cpp files become object libraries that the two flavours' link lists share:
#
#   WORKER      the whole subsystem, compiled once into melo_<name>, is in both programs.
#   FLAVOURED   the whole subsystem is compiled twice: melo_<name> with MELO_WORKER_BUILD=0 for
#               the application, melo_<name>_w with MELO_WORKER_BUILD=1 for the worker.
#   (neither)   the application's subsystem. The worker links only its stand-ins file
#               (<folder>/<name>_stand_ins.cpp, the calls that code shared with the worker makes
#               into a subsystem that is not built yet) and its WORKER_FILES (code of the
#               subsystem that the shared code calls): these are compiled once into
#               melo_<name>_shared, which both programs link; the rest is melo_<name>.
#               FLAVOURED_FILES (a subset of those) are compiled twice instead, into
#               melo_<name>_flavoured (0) and melo_<name>_flavoured_w (1).
#   APP_ONLY    the worker links nothing of the subsystem, not even its stand-ins.
#
# Compiled twice, and why (everything else is compiled once):
#   src/analysis/*   kTLComponentSlots (2 in the application, 9 in the worker) lays out the partial
#                    frame records; a run-time choice would triple the application's analysis
#                    memory and slow its passes.
#   src/worker/*     the worker's own code reads those records and the analysis's constants.
# Keeping these small files flavoured is the least change: a run-time choice in them would
# pull application-only code (and what it calls) into the worker's link.
#
# MELO_WORKER_BUILD is set only on the flavoured libraries (and, through them, on the sources of
# the programs and tests of each flavour, which include analysis headers). The once-compiled
# libraries are built with -Wundef and without it, so a once-compiled file that tests it, or that
# includes platform/build_flavour.h or analysis/partials/partial_tracks.h, fails to compile. No
# header that once-compiled code includes differs between the flavours.
#
# Every program links every object of its flavour (melo_link_engine), never archives: a name
# defined twice, for example by a stand-in and by its owner's real code, is a link error and
# never a silent choice of whichever object the linker met first.
add_library(melo_external INTERFACE)
target_include_directories(melo_external INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(melo_external INTERFACE
  PkgConfig::GLIB PkgConfig::ICU PkgConfig::GTK PkgConfig::CAIRO PkgConfig::ALSA
  PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::FLUIDSYNTH PkgConfig::KISSFFT PkgConfig::HWY
  Threads::Threads ${CMAKE_DL_LIBS})

# The standard headers that most engine files include, parsed once (MELO_PCH) and reused by every
# engine library: parsing them dominated the compile time of the smaller files.
if(MELO_PCH)
  add_library(melo_engine_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/engine_pch.cpp)
  target_compile_options(melo_engine_pch PRIVATE ${MELO_WARNINGS})
  target_link_libraries(melo_engine_pch PUBLIC melo_external)
  target_precompile_headers(melo_engine_pch PRIVATE
    <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <new> <string> <string_view>
    <utility> <vector>)
endif()

# melo_unity(<target>): with MELO_UNITY, the target's sources are compiled in unity batches
# (CMakeLists.txt). A file whose file-local names would clash with a neighbour's is given a name of
# its own instead of being left out.
function(melo_unity target)
  if(MELO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MELO_UNITY_BATCH})
    # g++ takes the batched sources for headers: a class of a file whose base or member is in an
    # anonymous namespace (a test fixture, a file-local helper) would be reported as having a
    # subobject of another translation unit's linkage, which it has not.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# melo_add_engine_library(<target> <app|worker|both> <MELO_WORKER_BUILD value or ""> <sources>):
# one object library, in the link list of the named flavour(s). Without a value, the library is
# compiled once and must not depend on the flavour.
function(melo_add_engine_library target linked_by worker_build sources)
  add_library(${target} OBJECT ${sources})
  if(worker_build STREQUAL "")
    target_compile_options(${target} PRIVATE ${MELO_WARNINGS} -Wundef)
  else()
    target_compile_definitions(${target} PUBLIC MELO_WORKER_BUILD=${worker_build})
    target_compile_options(${target} PRIVATE ${MELO_WARNINGS})
  endif()
  target_link_libraries(${target} PUBLIC melo_external)
  melo_unity(${target})
  if(MELO_PCH)
    target_precompile_headers(${target} REUSE_FROM melo_engine_pch)
  endif()
  if(linked_by STREQUAL "app" OR linked_by STREQUAL "both")
    set_property(GLOBAL APPEND PROPERTY MELO_APP_ENGINE ${target})
  endif()
  if(linked_by STREQUAL "worker" OR linked_by STREQUAL "both")
    set_property(GLOBAL APPEND PROPERTY MELO_WORKER_ENGINE ${target})
  endif()
endfunction()

function(melo_subsystem name)
  cmake_parse_arguments(S "WORKER;FLAVOURED;APP_ONLY" ""
                        "DIRS;WORKER_FILES;FLAVOURED_FILES;DEPENDS;OWN_LAYER;EXCEPT" ${ARGN})
  if(NOT "DEPENDS" IN_LIST ARGN)
    message(FATAL_ERROR "melo_subsystem(${name}): DEPENDS lists the subsystems it may include")
  endif()
  list(JOIN S_DEPENDS " " depends)
  set_property(GLOBAL APPEND PROPERTY MELO_LAYER_TABLE "subsystem ${name} ${depends}")
  foreach(dir IN LISTS S_OWN_LAYER)
    if(NOT dir IN_LIST S_DIRS)
      message(FATAL_ERROR "melo_subsystem(${name}): OWN_LAYER ${dir} is not one of its DIRS")
    endif()
    get_filename_component(layer ${dir} NAME)
    set_property(GLOBAL APPEND PROPERTY MELO_LAYER_TABLE "subsystem ${layer}")
  endforeach()
  foreach(exception IN LISTS S_EXCEPT)
    if(NOT exception MATCHES "^[^:]+ -> ([^:]|::)+: .")
      message(FATAL_ERROR "melo_subsystem(${name}): EXCEPT \"${exception}\" is not \"from -> to: reason\"")
    endif()
    set_property(GLOBAL APPEND PROPERTY MELO_LAYER_TABLE "except ${exception}")
  endforeach()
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
  if(S_FLAVOURED)
    melo_add_engine_library(melo_${name} app 0 "${sources}")
    melo_add_engine_library(melo_${name}_w worker 1 "${sources}")
    return()
  endif()
  if(S_WORKER)
    # An own layer is compiled into an object library of its own (melo_<layer>), so that no unity
    # batch holds files of both: the reference check tells the layer's names from the subsystem's
    # by the folder of the sources an object holds.
    foreach(dir IN LISTS S_OWN_LAYER)
      get_filename_component(layer ${dir} NAME)
      file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
      list(REMOVE_ITEM sources ${layer_sources})
      melo_add_engine_library(melo_${layer} both "" "${layer_sources}")
    endforeach()
    melo_add_engine_library(melo_${name} both "" "${sources}")
    return()
  endif()
  if(S_OWN_LAYER)
    message(FATAL_ERROR "melo_subsystem(${name}): OWN_LAYER only in a WORKER subsystem")
  endif()

  set(worker_sources "")
  if(NOT S_APP_ONLY)
    set(worker_sources ${stand_ins})
    foreach(file IN LISTS S_WORKER_FILES)
      list(APPEND worker_sources ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
  endif()
  set(flavoured_sources "")
  foreach(file IN LISTS S_FLAVOURED_FILES)
    list(APPEND flavoured_sources ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  foreach(file IN LISTS flavoured_sources)
    if(NOT file IN_LIST worker_sources)
      message(FATAL_ERROR "${file}: a flavoured file must be a stand-ins file or a worker file")
    endif()
  endforeach()
  set(shared_sources ${worker_sources})
  set(app_sources ${sources})
  list(REMOVE_ITEM shared_sources ${flavoured_sources})
  list(REMOVE_ITEM app_sources ${worker_sources})
  if(app_sources)
    melo_add_engine_library(melo_${name} app "" "${app_sources}")
  endif()
  if(shared_sources)
    melo_add_engine_library(melo_${name}_shared both "" "${shared_sources}")
  endif()
  if(flavoured_sources)
    melo_add_engine_library(melo_${name}_flavoured app 0 "${flavoured_sources}")
    melo_add_engine_library(melo_${name}_flavoured_w worker 1 "${flavoured_sources}")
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
