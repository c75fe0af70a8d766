# CPack's External generator runs this with the install tree staged in
# CPACK_TEMPORARY_DIRECTORY: wixl (msitools) makes the MSI from
# GUITonvelk.wxs, every file but the programs listed by wixl-heat.
find_program(WIXL wixl REQUIRED)
find_program(WIXL_HEAT wixl-heat REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
set(staged ${CPACK_TEMPORARY_DIRECTORY})
if(NOT EXISTS ${staged}/GUITonvelk.exe)
  message(FATAL_ERROR "No GUITonvelk.exe in ${staged}")
endif()
set(out ${CPACK_TOPLEVEL_DIRECTORY})
file(GLOB_RECURSE documents RELATIVE ${staged} ${staged}/*)
list(REMOVE_ITEM documents GUITonvelk.exe tonvelk.exe)
list(SORT documents)
list(JOIN documents "\n" listing)
file(WRITE ${out}/documents.txt "${listing}\n")
execute_process(COMMAND ${WIXL_HEAT} -p "" --directory-ref INSTALLDIR --component-group Documents
                        --var var.Staged --win64
                INPUT_FILE ${out}/documents.txt OUTPUT_FILE ${out}/documents.wxs COMMAND_ERROR_IS_FATAL ANY)
set(msi ${out}/${CPACK_PACKAGE_FILE_NAME}.msi)
# wixl finds the files named relative to where it runs, and no absolute one.
file(RELATIVE_PATH icon ${staged} ${CPACK_TONVELK_ICON})
execute_process(COMMAND ${WIXL} --arch x64 -o ${msi}
                        -D Staged=. -D Version=${CPACK_PACKAGE_VERSION} -D Win64=yes
                        -D "ProductName=${CPACK_TONVELK_PRODUCT_NAME}" -D "Vendor=${CPACK_PACKAGE_VENDOR}"
                        -D Icon=${icon}
                        ${CPACK_TONVELK_WXS} ${out}/documents.wxs
                WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
# The converter on PATH only when asked for (ADDTOPATH=1): the user's for a
# per-user install, the system's (*) for a per-machine one; appended ([~];)
# and taken out again on uninstall (=-), as Windows Installer's Environment
# table says.
set(queries
  # wixl makes every shortcut an advertised one (its target the feature):
  # this one starts the program itself.
  "UPDATE `Shortcut` SET `Target` = '[#GUITonvelk.exe]' WHERE `Shortcut` = 'StartMenuEntry'"
  "UPDATE `Component` SET `Condition` = 'ADDTOPATH AND ALLUSERS<>1' WHERE `Component` = 'UserPath'"
  "UPDATE `Component` SET `Condition` = 'ADDTOPATH AND ALLUSERS=1' WHERE `Component` = 'SystemPath'"
  "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"
  "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('UserPath', '=-PATH', '[~]<sep>[INSTALLDIR]', 'UserPath')"
  "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('SystemPath', '=-*PATH', '[~]<sep>[INSTALLDIR]', 'SystemPath')"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)")
foreach(query IN LISTS queries)
  # (A ";" in a CMake list would split it.)
  string(REPLACE "<sep>" ";" query "${query}")
  execute_process(COMMAND ${MSIBUILD} ${msi} -q "${query}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
