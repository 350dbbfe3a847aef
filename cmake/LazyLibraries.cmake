# Libraries the runtime opens only when a command first needs them (pictures,
# MIDI songs, movies): their headers are used here, their files are not linked.
# Each one's run-time name (its SONAME) is read from the library the build
# would have linked, so it names exactly the ABI the headers describe, and the
# Debian package that ships it becomes a dependency of our package (the
# package's library scan sees only linked libraries).

# Compiles `target` against the headers of the imported `package` target,
# without linking it.
function(trelm_use_headers target package)
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${package},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${package},INTERFACE_COMPILE_OPTIONS>)
endfunction()

# Sets `out_var` to the SONAME of the library `name` (as in -lNAME), searched
# for in `ARGN` before the system folders.
function(trelm_library_soname out_var name)
  find_library(TRELM_LIBRARY_${name} NAMES ${name} HINTS ${ARGN})
  if(NOT TRELM_LIBRARY_${name})
    message(FATAL_ERROR "The library ${name} was not found.")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${TRELM_LIBRARY_${name}}
                  OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT dynamic MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "${TRELM_LIBRARY_${name}} has no SONAME.")
  endif()
  set(soname ${CMAKE_MATCH_1})
  set(${out_var} ${soname} PARENT_SCOPE)
  # The package that ships it, for the Debian package's dependencies.
  find_program(TRELM_DPKG_QUERY dpkg-query)
  if(TRELM_DPKG_QUERY)
    file(REAL_PATH ${TRELM_LIBRARY_${name}} file)
    execute_process(COMMAND ${TRELM_DPKG_QUERY} -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND owner MATCHES "^([^:,]+)")
      set_property(GLOBAL APPEND PROPERTY TRELM_LAZY_PACKAGES ${CMAKE_MATCH_1})
    else()
      message(WARNING "No Debian package ships ${file}: the package will not depend on ${soname}.")
    endif()
  endif()
endfunction()
