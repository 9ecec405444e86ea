# The desktop backends: SDL2 window and input, OpenGL renderer, SDL2_mixer sound, SDL2_ttf text.
#
# The game loads them as the plugin barricade-desktop.so beside its binary, only when a window or a GL drawing
# is wanted, so a headless run maps none of SDL, GL, X11 or the sound libraries. The plugin holds only the
# backend: its engine symbols come from the game binary, which exports them. The desktop tests link the same
# objects in as the static library barricade_desktop.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)

file(GLOB DESKTOP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/desktop/*.cpp)
add_library(barricade_desktop_objects OBJECT ${DESKTOP_SOURCES})
set_target_properties(barricade_desktop_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Its own precompiled header: the engine's is compiled without -fPIC.
barricade_pch_engine(barricade_desktop_objects)
barricade_unity(barricade_desktop_objects)
# The engine's headers and flags only: its code stays in the binary that loads or links the backend.
target_link_libraries(barricade_desktop_objects PRIVATE barricade_engine SDL2::SDL2 SDL2_ttf::SDL2_ttf
  SDL2_mixer::SDL2_mixer)
target_compile_definitions(barricade_desktop_objects PRIVATE
  BARRICADE_FONT_DIR="/usr/share/fonts/truetype/dejavu")

set(BARRICADE_DESKTOP_PLUGIN barricade-desktop.so)
add_library(barricade_desktop_plugin MODULE $<TARGET_OBJECTS:barricade_desktop_objects>)
target_link_libraries(barricade_desktop_plugin PRIVATE SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer stb)
set_target_properties(barricade_desktop_plugin PROPERTIES
  PREFIX "" OUTPUT_NAME barricade-desktop SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/apps/barricade)

add_library(barricade_desktop STATIC $<TARGET_OBJECTS:barricade_desktop_objects>)
target_link_libraries(barricade_desktop PUBLIC
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,barricade_engine>"
  SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer stb)

if(BARRICADE_TESTS)
  enable_testing()
  include(${PROJECT_SOURCE_DIR}/tests/platform/desktop/desktop_tests.cmake)
endif()
