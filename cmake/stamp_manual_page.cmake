# Writes a manual page with the version in its footer, the third field of its
# .TH line, which the source leaves as the bare program name. Run as
#   cmake -DSOURCE=<page> -DOUTPUT=<file> -DVERSION=<version> -P stamp_manual_page.cmake
file(READ "${SOURCE}" page)
string(REGEX REPLACE "^(\\.TH [^ ]+ [0-9] \"[^\"]*\" \"kestrel)\"" "\\1 ${VERSION}\"" stamped "${page}")
if(stamped STREQUAL page)
  message(FATAL_ERROR "${SOURCE}: no .TH line of the form .TH NAME 1 \"DATE\" \"kestrel\" at its top")
endif()
file(WRITE "${OUTPUT}" "${stamped}")
