# The program is built in floors, each including only the floors below it:
#
#   vb/       the platform layer, on Qt alone
#   import/   the call list, the ignore rules, the import pipeline and the
#             totals, on vb/ alone: no window
#   windows   app/, period/, settings/ and about/: the main window, whose
#             members are the state every window reads and writes, and the
#             windows that read it. They are one floor, over import/ and vb/.
#
# Each target compiles against an include root of its own that holds only the
# headers its floor may use, so a file that reaches past its floor does not
# compile. The roots hold one-line headers that include the real ones.
#
#   qf_floor(<target> <vb|import|windows>)
#   qf_include_root(<target> <PUBLIC|PRIVATE> <entry>...)
#
# An entry is a folder (all its headers) or a single header, relative to the
# source tree. Headers ending in _p.h are private to their folder: its own files
# include them by bare name, and no root holds them.
set(QF_FLOOR_vb vb)
set(QF_FLOOR_import import vb)
set(QF_FLOOR_windows app period settings about import vb)

function(qf_floor target floor)
  if(NOT DEFINED QF_FLOOR_${floor})
    message(FATAL_ERROR "qf_floor: no floor ${floor}")
  endif()
  qf_include_root(${target} PRIVATE ${QF_FLOOR_${floor}})
endfunction()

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
