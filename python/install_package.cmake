# Run by `cmake --install`: puts the qorvinta package into the folder where QORVINTA_PYTHON
# looks for packages under the install prefix, with a _location.py that finds the library
# installed under the same prefix from the package's own place.
execute_process(
  COMMAND "${QORVINTA_PYTHON}" "${QORVINTA_PURELIB_SCRIPT}" "${CMAKE_INSTALL_PREFIX}"
  OUTPUT_VARIABLE purelib OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR purelib STREQUAL "")
  message(FATAL_ERROR
    "${QORVINTA_PYTHON} gives no package folder for the prefix ${CMAKE_INSTALL_PREFIX}")
endif()
set(package "${purelib}/qorvinta")
file(RELATIVE_PATH to_library "${package}" "${CMAKE_INSTALL_PREFIX}/${QORVINTA_LIBRARY_DIR}")
# One staging file per prefix: installs into two prefixes may run at once.
string(MD5 staging "${CMAKE_INSTALL_PREFIX}")
set(location "${QORVINTA_STAGING}/${staging}/_location.py")
file(WRITE "${location}" "LIBRARY = \"${to_library}/${QORVINTA_LIBRARY_SONAME}\"\n")
file(INSTALL ${QORVINTA_PYTHON_SOURCES} "${location}" DESTINATION "${package}")
