# Removes what `cmake --install` put in place, as the install_manifest.txt
# it wrote in the build folder lists it (with DESTDIR in front, when set):
#   cmake -DMANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
# which the build's `uninstall` target runs. The folders stay, as other
# programs may share them.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} is missing: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
endforeach()
