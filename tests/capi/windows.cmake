# Windows (included by tests/windows/CMakeLists.txt): the CAPI binding
# through Wine's capi2032.dll and Debian's libcapi20 to nbsim's controller.
nb_add_wine_test(capi_calls_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/capi_calls_windows_test.cc
                 NBSIM TIMEOUT 60)
nb_add_wine_test(capi_application_windows_test
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/capi_application_windows_test.cc
                 NBSIM TIMEOUT 60 ENVIRONMENT NBCAPI_WORLD_CAPI_LIBRARY=capi2032.dll)
