# Windows' view of both programs: a version resource (product, version,
# description, copyright) and a manifest each, the window program's icon,
# and the tests' probe.exe. Included by the top CMakeLists.txt after the
# programs are defined, on Windows only.
enable_language(RC)

set(TONVELK_PRODUCT_NAME "GUI Tonvelk")
set(TONVELK_VENDOR "Fjordlight Software")
set(TONVELK_COPYRIGHT "Copyright (c) 2026 Fjordlight Software")

# What the manifest (Program.manifest.in) declares, and leaves out:
# - long paths: with the system's LongPathsEnabled set, names past 260
#   characters work in every call (the converter also gives its own opens
#   the \\?\ form, which needs no setting);
# - Windows 10 and 11 as the systems supported (Qt 6 runs on no earlier one);
# - asInvoker: no elevation, whatever the name;
# - no DPI awareness: Qt 6 makes the window program per-monitor aware (v2)
#   itself when it starts, and a declaration here would make that call fail;
# - no UTF-8 code page: both programs hand Windows every name as UTF-16,
#   and msvcrt, the C library mingw links, does not take UTF-8 as its
#   multibyte code page.
# tonvelk_windows_resources(TARGET DESCRIPTION [ICON FILE])
function(tonvelk_windows_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON" "")
  set(TONVELK_RC_NAME ${target})
  set(TONVELK_RC_FILE ${target}.exe)
  set(TONVELK_RC_DESCRIPTION ${description})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})
  set(TONVELK_RC_MANIFEST ${dir}/${target}.manifest)
  set(TONVELK_RC_ICON "")
  if(arg_ICON)
    set(TONVELK_RC_ICON "MAINICON ICON \"${arg_ICON}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Program.manifest.in ${TONVELK_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres does not see the manifest as a dependency of the .rc.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${TONVELK_RC_MANIFEST};${arg_ICON}")
endfunction()

tonvelk_windows_resources(tonvelk "GUI Tonvelk command-line converter")
if(TARGET GUITonvelk)
  # Its icon, as Windows shows it for the executable, its windows and its
  # task-bar button.
  tonvelk_windows_resources(GUITonvelk "GUI Tonvelk"
    ICON ${PROJECT_SOURCE_DIR}/resources/icon/MAINICON.ico)
endif()

# What the Windows tests ask of Windows itself (tests/windows/), built beside
# the programs; not installed.
add_executable(probe ${PROJECT_SOURCE_DIR}/tests/windows/probe.cpp)
target_compile_features(probe PRIVATE cxx_std_20)
target_link_libraries(probe PRIVATE ole32 uuid version)
