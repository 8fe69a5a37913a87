# SPDX-License-Identifier: MIT
# Writes the installed user guide: the README up to its part for developers, with the links to
# its images and lesson sheets made relative to the guide's own folder (both are installed
# beside it).
#   cmake -DREADME=README.md -DOUTPUT=user-guide.md -P tools/user-guide.cmake
file(READ "${README}" text)
string(FIND "${text}" "\n# For developers" cut)
if(cut LESS 0)
  message(FATAL_ERROR "${README} has no \"# For developers\" heading to end the user guide at")
endif()
string(SUBSTRING "${text}" 0 ${cut} guide)
string(REPLACE "](docs/images/" "](images/" guide "${guide}")
string(REPLACE "](docs/lessons/" "](lessons/" guide "${guide}")
file(WRITE "${OUTPUT}" "${guide}\n")
