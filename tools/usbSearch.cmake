# usbSearch is a shell script: copied beside the programs in the build tree and installed
# into the kit's bin folder.
configure_file(${CMAKE_CURRENT_LIST_DIR}/usbSearch ${CMAKE_BINARY_DIR}/bin/usbSearch COPYONLY)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/usbSearch DESTINATION bin)
