# A program that sets the target property MORVESSA_STATIC_RUNTIME links
# ICU (with its data), PCRE2 and the C++ runtime statically: only the C
# library is left for the dynamic loader at start. For a short-lived program
# (the command-line client) loading and relocating those shared libraries
# costs more than its query's own work. Every other target links them
# shared. Nothing changes but how the program is linked: the same library
# versions, the same ICU data.
#
# Sanitizer builds keep the shared libraries (the sanitizer runtimes expect
# the shared C++ runtime), and so does a system without the static archives.
set(MORVESSA_STATIC_RUNTIME_AVAILABLE OFF)
if(NOT MORVESSA_SANITIZE AND NOT MORVESSA_FUZZ)
  find_library(MORVESSA_ICUUC_ARCHIVE NAMES libicuuc.a HINTS ${ICU_LIBRARY_DIRS})
  find_library(MORVESSA_ICUDATA_ARCHIVE NAMES libicudata.a HINTS ${ICU_LIBRARY_DIRS})
  find_library(MORVESSA_PCRE2_ARCHIVE NAMES libpcre2-16.a HINTS ${PCRE2_LIBRARY_DIRS})
  if(MORVESSA_ICUUC_ARCHIVE AND MORVESSA_ICUDATA_ARCHIVE AND MORVESSA_PCRE2_ARCHIVE)
    set(MORVESSA_STATIC_RUNTIME_AVAILABLE ON)
  endif()
endif()

if(MORVESSA_STATIC_RUNTIME_AVAILABLE)
  # The consuming program decides: in a target's link interface,
  # $<TARGET_PROPERTY:...> reads the property of the program being linked.
  set(static "$<BOOL:$<TARGET_PROPERTY:MORVESSA_STATIC_RUNTIME>>")
  get_target_property(icu_shared PkgConfig::ICU INTERFACE_LINK_LIBRARIES)
  get_target_property(pcre2_shared PkgConfig::PCRE2 INTERFACE_LINK_LIBRARIES)
  set_property(TARGET PkgConfig::ICU PROPERTY INTERFACE_LINK_LIBRARIES
               "$<$<NOT:${static}>:${icu_shared}>"
               "$<${static}:${MORVESSA_ICUUC_ARCHIVE};${MORVESSA_ICUDATA_ARCHIVE};Threads::Threads;${CMAKE_DL_LIBS};m>")
  set_property(TARGET PkgConfig::PCRE2 PROPERTY INTERFACE_LINK_LIBRARIES
               "$<$<NOT:${static}>:${pcre2_shared}>"
               "$<${static}:${MORVESSA_PCRE2_ARCHIVE}>")
  unset(static)
endif()

# Links `target` statically as described above, where the archives exist.
function(morvessa_link_runtime_statically target)
  if(NOT MORVESSA_STATIC_RUNTIME_AVAILABLE)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY MORVESSA_STATIC_RUNTIME ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
