# Packs the complete source of a Windows build into OUTPUT (a zip): the
# project as it was built (the commit, with any uncommitted change to its
# tracked files) and, in .cache/windows/sources/ where scripts/build-windows
# looks for them, the Debian source packages found in the folders SOURCES,
# copied as they are.
#   cmake -DPROJECT=... -DSOURCES=dir;dir -DNAME=... -DOUTPUT=... -P SourceArchive.cmake
find_package(Git REQUIRED)
function(git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT} ${ARGN}
                  OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(git_out "${out}" PARENT_SCOPE)
endfunction()

git(rev-parse HEAD)
set(commit ${git_out})
# A commit of the working tree as it is, when it differs from HEAD.
git(stash create)
set(tree ${git_out})
set(said "the commit ${commit}")
if(tree)
  set(said "the commit ${commit} with the uncommitted changes the build had")
else()
  set(tree ${commit})
endif()

set(work ${OUTPUT}.parts)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
git(archive --format=tar --prefix=${NAME}/ -o ${work}/project.tar ${tree})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf project.tar WORKING_DIRECTORY ${work}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${work}/project.tar)

set(packages "")
foreach(dir IN LISTS SOURCES)
  file(GLOB found ${dir}/*.dsc ${dir}/*.orig.tar.* ${dir}/*.debian.tar.*)
  list(APPEND packages ${found})
endforeach()
if(NOT packages)
  message(FATAL_ERROR "No Debian source packages in ${SOURCES}")
endif()
file(COPY ${packages} DESTINATION ${work}/${NAME}/.cache/windows/sources)
set(names "")
foreach(package IN LISTS packages)
  get_filename_component(name ${package} NAME)
  string(APPEND names "  ${name}\n")
endforeach()
file(WRITE ${work}/${NAME}/SOURCE.txt
"The complete source of the GUI Tonvelk Windows build ${NAME}:
${said} of GUI Tonvelk, and in .cache/windows/sources/ Debian 12's source
packages of the libraries linked in, unchanged:
${names}
scripts/build-windows, run here on Debian 12, builds the same zip and
installer from them (see licences/README.txt in the zip).
")
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${NAME}
                WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})
