# The rooms of both programs as libraries, each linking the rooms its row of
# cmake/Rooms.txt allows, and nothing else of ours; and the options their
# per-sample loops are built with.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/Rooms.txt tonvelk_room_rows REGEX "^[a-z]")

# Every room a row names, as a room or as one it uses, is a folder: a row
# left behind by a move fails here rather than linking nothing.
foreach(row IN LISTS tonvelk_room_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  foreach(room IN LISTS fields)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${room})
      message(FATAL_ERROR "cmake/Rooms.txt names ${room}, which is no folder")
    endif()
  endforeach()
endforeach()

# The target of a room of Rooms.txt: tonvelk/stages -> tonvelk_stages,
# contract -> tonvelk_contract, src/runs -> tonvelk_gui_runs, src (the
# window's top files) -> tonvelk_gui.
function(tonvelk_room_target room out)
  string(REGEX REPLACE "^tonvelk/" "" name ${room})
  string(REGEX REPLACE "^src/?" "gui_" name ${name})
  string(REGEX REPLACE "_$" "" name ${name})
  set(${out} tonvelk_${name} PARENT_SCOPE)
endfunction()

# tonvelk_room(ROOM SOURCES file... [LIBRARIES third-party...])
# A static library of ROOM's sources (ROOM as Rooms.txt names it), with the
# project's settings, PUBLIC links to the rooms its row allows that exist,
# and PRIVATE links to LIBRARIES, its own third-party libraries.
function(tonvelk_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  tonvelk_room_target(${room} target)
  set(uses)
  foreach(row IN LISTS tonvelk_room_rows)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(POP_FRONT fields name)
    if(name STREQUAL room)
      set(uses ${fields})
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "cmake/Rooms.txt has no row for ${room}")
  endif()
  add_library(${target} STATIC ${arg_SOURCES})
  string(REGEX REPLACE "^tonvelk_" "Tonvelk::" alias ${target})
  add_library(${alias} ALIAS ${target})
  target_link_libraries(${target} PRIVATE Tonvelk::options ${arg_LIBRARIES})
  foreach(used IN LISTS uses)
    tonvelk_room_target(${used} dependency)
    target_link_libraries(${target} PUBLIC ${dependency})
  endforeach()
  if(room MATCHES "^tonvelk/")
    # Includes name the room: "input/WavReader.h", "codec/Adpcm.h".
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tonvelk)
  elseif(room MATCHES "^src")
    # The same in the window: "converter/Outcome.h", "runs/RunRow.h", and
    # the top files without a folder: "Unit1.h".
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  endif()
  if(TONVELK_FUZZ AND room MATCHES "^tonvelk/")
    # Coverage feedback for libFuzzer and fault detection while fuzzing. The
    # link option travels with the library, so everything linking it still
    # links.
    # The instrumentation keeps clang from vectorising the loops that ask
    # for it (clang loop vectorize); saying so on every build is no news.
    target_compile_options(${target} PRIVATE
      -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -Wno-pass-failed)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# tonvelk_per_sample_loops(file...)
# Sources of the current folder whose loops run over every sample of the
# input, and vectorised take a fraction of the time. At -O2 GCC vectorises
# only loops whose length is a multiple of the vector width, and no loop with
# a float comparison while floating-point exceptions may trap; the converter
# never looks at those exceptions.
function(tonvelk_per_sample_loops)
  set_source_files_properties(${ARGN} PROPERTIES
    COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fvect-cost-model=dynamic;-fno-trapping-math>")
endfunction()
