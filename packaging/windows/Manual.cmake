# Writes the Windows manual: WINDOWS_PART, then the converter's manual
# (MANUAL) with its Windows section first, without its Linux introduction
# and its tour of the source, and with links as plain text (a text file
# cannot follow them, and the files they name are not in the package).
#   cmake -DWINDOWS_PART=... -DMANUAL=... -DOUTPUT=... -P Manual.cmake
file(READ ${WINDOWS_PART} intro)
file(READ ${MANUAL} manual)

# The title and the introduction: everything before the first ``` block.
string(FIND "${manual}" "\n```" body_start)
string(SUBSTRING "${manual}" ${body_start} -1 body)
# The tour of the source, for those who build it, goes.
string(FIND "${body}" "\n## Inside" inside)
if(inside GREATER -1)
  string(SUBSTRING "${body}" 0 ${inside} body)
endif()
# The Windows section, moved to the front as a chapter.
string(FIND "${body}" "\n### On Windows\n" windows_start)
if(windows_start EQUAL -1)
  message(FATAL_ERROR "${MANUAL} has no \"### On Windows\" section")
endif()
string(SUBSTRING "${body}" ${windows_start} -1 windows)
string(SUBSTRING "${body}" 0 ${windows_start} before)
string(SUBSTRING "${windows}" 1 -1 windows_rest)
string(REGEX MATCH "\n##[# ][^\n]*" next "${windows_rest}")
if(next)
  string(FIND "${windows_rest}" "${next}" windows_end)
  string(SUBSTRING "${windows_rest}" ${windows_end} -1 after)
  string(SUBSTRING "${windows_rest}" 0 ${windows_end} windows_rest)
else()
  set(after "")
endif()
string(REPLACE "### On Windows\n" "## On Windows\n" windows "${windows_rest}")

set(text "${intro}\n${windows}\n## Using the converter\n${before}${after}")
# [words](#section) -> "words"; [words](file) -> words.
string(REGEX REPLACE "\\[([^]]*)\\]\\(#[^)]*\\)" "\"\\1\"" text "${text}")
string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
