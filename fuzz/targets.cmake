# The sources of the fuzz targets' entries: built into the libFuzzer binaries (fuzz/) and into
# siever_tests, which replays the kept inputs. COMMAND.COM's parser and interpreter and SCAN.EXE's
# client of clamd are built into the stand-ins only, so they are named here as well.
file(GLOB SIEVER_FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/targets/*.cpp)
list(APPEND SIEVER_FUZZ_TARGET_SOURCES
  ${PROJECT_SOURCE_DIR}/standins/command_com/command_parse.cpp
  ${PROJECT_SOURCE_DIR}/standins/command_com/dir_listing.cpp
  ${PROJECT_SOURCE_DIR}/standins/command_com/interpreter.cpp
  ${PROJECT_SOURCE_DIR}/standins/scan_exe/clamd_client.cpp)
