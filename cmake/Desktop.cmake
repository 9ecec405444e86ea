# The desktop backends: SDL2 window and input, OpenGL renderer, SDL2_mixer sound, SDL2_ttf text.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)

file(GLOB DESKTOP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/desktop/*.cpp)
add_library(barricade_desktop STATIC ${DESKTOP_SOURCES} ${PROJECT_SOURCE_DIR}/bench/render/render_bench.cpp)
target_include_directories(barricade_desktop PRIVATE ${PROJECT_SOURCE_DIR})
barricade_pch_reuse(barricade_desktop barricade_engine)
target_link_libraries(barricade_desktop PUBLIC
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,barricade_engine>"
  SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer stb)
target_compile_definitions(barricade_desktop PRIVATE
  BARRICADE_FONT_DIR="/usr/share/fonts/truetype/dejavu")

if(BARRICADE_TESTS)
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/desktop_tests.cmake)
endif()
