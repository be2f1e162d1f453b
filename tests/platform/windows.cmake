# The tests of the storage and message twins on Windows (included by
# tests/windows/CMakeLists.txt): the system's registry, replacement while
# other handles read, folders and facts, the table locks between processes,
# and MessageBoxW on a display of its own answered with xdotool.
nb_add_gtest(platform_registry_windows_test
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_windows_test.cc)
nb_add_gtest(platform_files_windows_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_windows_test.cc)
nb_add_gtest(platform_dbase_lock_windows_test
             SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbase_lock_windows_test.cc TIMEOUT 180)
add_executable(message_box_windows_main ${CMAKE_CURRENT_LIST_DIR}/message_box_windows_main.cc)
target_link_libraries(message_box_windows_main PRIVATE nbcore)
foreach(answer yes no)
  nb_add_wine_test(platform.message_box_windows_${answer}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/message_box_windows_test.sh ${nb_wine}/run.sh
            $<TARGET_FILE:message_box_windows_main> ${answer}
    TIMEOUT 180)
endforeach()
