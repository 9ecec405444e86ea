# Desktop tests, included from cmake/Desktop.cmake: the screenshot check under Xvfb, run by ctest.
add_executable(barricade_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.cpp)
target_link_libraries(barricade_screenshot_check PRIVATE stb nlohmann_json::nlohmann_json)

add_test(NAME desktop_screenshots
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshots.sh $<TARGET_FILE:barricade>
          $<TARGET_FILE:barricade_screenshot_check> ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(desktop_screenshots PROPERTIES TIMEOUT 900)
