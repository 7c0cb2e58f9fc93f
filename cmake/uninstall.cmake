# `make uninstall`: removes every file that MANIFEST (the list the installs
# from this build folder kept) lists, then our documentation, Python package
# and launcher directories when they are left empty. Shared directories (bin, the icon theme,
# ...) stay, even when empty: other programs may expect them.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (no install from this "
                      "build folder yet).")
endif()
file(STRINGS "${MANIFEST}" files)
set(removed 0)
set(ours)
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    math(EXPR removed "${removed} + 1")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir MATCHES "/doc/korvidaz(/|$)" OR dir MATCHES "-packages/korvidaz$"
        OR dir MATCHES "/libexec/korvidaz$")
    list(APPEND ours "${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
# Deepest first, so a parent is empty by the time its turn comes.
list(REMOVE_DUPLICATES ours)
list(SORT ours ORDER DESCENDING)
foreach(dir ${ours})
  file(GLOB left "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT left)
    file(REMOVE_RECURSE "${dir}")
  endif()
endforeach()
list(LENGTH files listed)
file(REMOVE "${MANIFEST}")
message(STATUS "Removed ${removed} of the ${listed} installed files.")
