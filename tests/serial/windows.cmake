# Windows (included by tests/windows/CMakeLists.txt): the serial device and
# the COM and pipe links through Wine's COM1 to nbsim.
nb_add_wine_test(serial_device_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_device_windows_test.cc
                 NBSIM TIMEOUT 60)
nb_add_wine_test(serial_port_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_port_windows_test.cc
                 NBSIM TIMEOUT 60)
