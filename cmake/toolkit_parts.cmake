# The toolkit's libraries are cut into parts, a sub-folder of one concern
# each. A part is a library target of its own that links only the parts of
# its library it names (each named before it) and the toolkit libraries
# below its own; the layering check holds every #include to the same, so
# no part can reach one above it even through a header.
#
#   vlt_toolkit_library(molecules LIBRARIES vlt_toolkit_foundation)
#   vlt_toolkit_part(molecules objects)
#   vlt_toolkit_part(molecules readers PARTS objects)
#
# A library that is not cut keeps its files in its own folder:
#   vlt_toolkit_part(grids . LIBRARIES vlt_toolkit_molecules)

# The libraries in the order they build on each other.
set(VLT_TOOLKIT_LIBRARY_ORDER foundation molecules grids surfaces electrostatics CACHE INTERNAL "")

# The library target: what the rest of the project links; it carries every part.
function(vlt_toolkit_library library)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  add_library(vlt_toolkit_${library} INTERFACE)
  set_property(GLOBAL PROPERTY VLT_TOOLKIT_${library}_LIBRARIES ${ARG_LIBRARIES})
endfunction()

function(vlt_toolkit_part library part)
  cmake_parse_arguments(ARG "" "" "PARTS" ${ARGN})
  get_property(libraries GLOBAL PROPERTY VLT_TOOLKIT_${library}_LIBRARIES)
  if(part STREQUAL ".")
    set(target vlt_toolkit_${library}_all)
    set(folder toolkit/${library})
  else()
    set(target vlt_toolkit_${library}_${part})
    set(folder toolkit/${library}/${part})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(links ${libraries})
  set(allowed "")
  foreach(named ${ARG_PARTS})
    if(NOT TARGET vlt_toolkit_${library}_${named})
      message(FATAL_ERROR "toolkit part ${folder} names ${named}, which is not defined before it")
    endif()
    list(APPEND links vlt_toolkit_${library}_${named})
    list(APPEND allowed toolkit/${library}/${named})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${links} vlt_build_flags)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${links} vlt_build_flags)
  endif()
  target_link_libraries(vlt_toolkit_${library} INTERFACE ${target})
  string(REPLACE ";" " " allowed_text "${allowed}")
  set_property(GLOBAL APPEND_STRING PROPERTY VLT_TOOLKIT_LAYERS "${folder}:${allowed_text}\n")
endfunction()

# Writes the parts and what each names for the layering check (a test).
function(vlt_toolkit_write_layers path)
  get_property(layers GLOBAL PROPERTY VLT_TOOLKIT_LAYERS)
  file(WRITE ${path} "${layers}")
endfunction()
