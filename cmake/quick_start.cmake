# Every upload run starts siever, then COMMAND.COM and a stand-in for each archiver command,
# nested: each start that has to load and bind libstdc++ costs about half a millisecond more.
# The stand-ins need nothing of the system at run time (no name service, no dlopen), so they are
# linked wholly statically (position independent where the toolchain can, keeping address
# randomisation); siever and sievecfg look up host names for a caller's link (getaddrinfo, which
# needs the system's shared name service) and link only the C++ runtime statically.
# The sanitizer and fuzz builds keep the usual dynamic linking, which they need.
include(CheckLinkerFlag)
option(SIEVER_STATIC_LINK "Link the programs statically for quicker starts" ON)
set(SIEVER_QUICK_START OFF)
if(SIEVER_STATIC_LINK AND NOT SIEVER_SANITIZE AND NOT SIEVER_FUZZ)
  set(SIEVER_QUICK_START ON)
  check_linker_flag(CXX -static-pie SIEVER_HAVE_STATIC_PIE)
  check_linker_flag(CXX -static SIEVER_HAVE_STATIC)
  check_linker_flag(CXX -static-libstdc++ SIEVER_HAVE_STATIC_RUNTIME)
endif()

# siever_quick_start(<target> WHOLLY|RUNTIME)
function(siever_quick_start target kind)
  if(NOT SIEVER_QUICK_START)
    return()
  endif()
  # Without the system's static C library a stand-in links the C++ runtime in, as siever does.
  if(kind STREQUAL "WHOLLY" AND SIEVER_HAVE_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(kind STREQUAL "WHOLLY" AND SIEVER_HAVE_STATIC)
    target_link_options(${target} PRIVATE -static)
  elseif(SIEVER_HAVE_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
