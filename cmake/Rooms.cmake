# The converter's rooms as libraries, each linking the rooms its row of
# cmake/Rooms.txt allows, and nothing else of ours.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/Rooms.txt tonvelk_room_rows REGEX "^[a-z]")

# The target of a room of Rooms.txt: tonvelk/stages -> tonvelk_stages,
# contract -> tonvelk_contract.
function(tonvelk_room_target room out)
  string(REGEX REPLACE "^tonvelk/" "" name ${room})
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
    # A room of the table not built here (yet) is left out.
    if(EXISTS ${PROJECT_SOURCE_DIR}/${used} AND used MATCHES "^(tonvelk/|contract$)")
      tonvelk_room_target(${used} dependency)
      target_link_libraries(${target} PUBLIC ${dependency})
    endif()
  endforeach()
  if(room MATCHES "^tonvelk/")
    # Includes name the room: "input/WavReader.h", "codec/Adpcm.h".
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tonvelk)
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
