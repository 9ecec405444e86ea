# Desktop tests, included from cmake/Desktop.cmake: the screenshot check under Xvfb, run by ctest.
add_executable(barricade_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.cpp)
target_link_libraries(barricade_screenshot_check PRIVATE stb nlohmann_json::nlohmann_json)

add_test(NAME desktop_screenshots
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshots.sh $<TARGET_FILE:barricade>
          $<TARGET_FILE:barricade_screenshot_check> ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(desktop_screenshots PROPERTIES TIMEOUT 900)

# Unit tests of the desktop backends; the GL ones draw on SDL's offscreen driver and skip without it.
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(barricade_desktop_tests ${DESKTOP_TEST_SOURCES})
target_include_directories(barricade_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(barricade_desktop_tests PRIVATE barricade_all "$<LINK_LIBRARY:WHOLE_ARCHIVE,barricade_desktop>"
  GTest::gtest GTest::gtest_main)
target_compile_definitions(barricade_desktop_tests PRIVATE BARRICADE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
gtest_discover_tests(barricade_desktop_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
