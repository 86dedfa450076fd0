# Writes OUT: the strings file IN with the edition name (string 9101) set to
# EDITION.
file(READ ${IN} text)
string(REGEX REPLACE "\n9101 \"[^\"]*\"" "\n9101 \"${EDITION}\"" text "${text}")
if(NOT text MATCHES "\n9101 \"${EDITION}\"")
  message(FATAL_ERROR "${IN} has no edition name to replace")
endif()
file(WRITE ${OUT} "${text}")
