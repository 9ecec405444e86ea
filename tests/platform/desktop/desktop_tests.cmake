# Desktop tests, included from cmake/Desktop.cmake: the screenshot check under Xvfb, run by ctest.
add_executable(barricade_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.cpp)
target_link_libraries(barricade_screenshot_check PRIVATE stb nlohmann_json::nlohmann_json)
barricade_pch_reuse(barricade_screenshot_check barricade_engine)

add_test(NAME desktop_screenshots
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/screenshots.sh $<TARGET_FILE:barricade>
          $<TARGET_FILE:barricade_screenshot_check> ${CMAKE_BINARY_DIR}/screenshots)
set_tests_properties(desktop_screenshots PROPERTIES TIMEOUT 900 COST 500)

# Mesa, LLVM and the X11 and D-Bus libraries leave allocations behind at exit from modules already unloaded,
# so nothing can tell them apart from ours: with the sanitizers, runs that open OpenGL keep every check but
# the leak report. The rest of the desktop tests keep it too.
set(DESKTOP_GL_ENVIRONMENT "")
if(BARRICADE_SANITIZE)
  set(DESKTOP_GL_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  set_tests_properties(desktop_screenshots PROPERTIES ENVIRONMENT "${DESKTOP_GL_ENVIRONMENT}")
endif()

# Unit tests of the desktop backends; the GL ones draw on SDL's offscreen driver and skip without it.
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(barricade_desktop_tests ${DESKTOP_TEST_SOURCES})
barricade_pch_reuse(barricade_desktop_tests barricade_engine)
barricade_unity(barricade_desktop_tests)
target_include_directories(barricade_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(barricade_desktop_tests PRIVATE barricade_all "$<LINK_LIBRARY:WHOLE_ARCHIVE,barricade_desktop>"
  GTest::gtest GTest::gtest_main)
target_compile_definitions(barricade_desktop_tests PRIVATE BARRICADE_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")
gtest_discover_tests(barricade_desktop_tests TEST_FILTER "-FrameRendererTest.*" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300)
gtest_discover_tests(barricade_desktop_tests TEST_FILTER "FrameRendererTest.*" DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 300 ENVIRONMENT "${DESKTOP_GL_ENVIRONMENT}")
