# Lays out bin/Resources/ from resources/ at build time. Message tables are kept in the source
# tree as one fragment per topic (resources/strings/<Table>/*.strings) and joined into
# Resources/<Table>.strings; every other file is copied as it stands.
file(GLOB_RECURSE MELO_RESOURCE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
set(MELO_RESOURCES_DIR ${CMAKE_BINARY_DIR}/bin/Resources)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/resources.stamp
  COMMAND ${CMAKE_COMMAND} -DSRC=${PROJECT_SOURCE_DIR}/resources -DDST=${MELO_RESOURCES_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/lay_out_resources.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/resources.stamp
  DEPENDS ${MELO_RESOURCE_FILES} ${PROJECT_SOURCE_DIR}/cmake/lay_out_resources.cmake
  COMMENT "Laying out Resources/")
add_custom_target(melo_resources ALL DEPENDS ${CMAKE_BINARY_DIR}/resources.stamp)
