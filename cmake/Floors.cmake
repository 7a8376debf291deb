# The program is built in floors: the platform layer (vb/) at the bottom, the
# import, period, settings and about folders in the middle, the application
# (app/) on top. Each floor compiles against an include root of its own that
# holds only the headers it may use, so a file that reaches past its floor does
# not compile. The roots hold one-line headers that include the real ones.
#
#   qf_include_root(<target> <PUBLIC|PRIVATE> <entry>...)
#
# An entry is a folder (all its headers) or a single header, relative to the
# source tree. Headers ending in _p.h are private to their folder: its own files
# include them by bare name, and no root holds them.
function(qf_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/floors/${target})
  set(wanted)
  foreach(entry IN LISTS ARGN)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry})
      file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${entry}/*.h)
      list(FILTER headers EXCLUDE REGEX "_p\\.h$")
    else()
      set(headers ${entry})
    endif()
    foreach(header IN LISTS headers)
      list(APPEND wanted ${header})
      file(CONFIGURE OUTPUT ${root}/${header} CONTENT "#include \"${PROJECT_SOURCE_DIR}/${header}\"\n")
    endforeach()
  endforeach()
  # A header no longer allowed leaves the root.
  file(GLOB_RECURSE present RELATIVE ${root} ${root}/*.h)
  foreach(header IN LISTS present)
    if(NOT header IN_LIST wanted)
      file(REMOVE ${root}/${header})
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
