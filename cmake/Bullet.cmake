# Debian's BulletConfig.cmake is broken; the FindBullet module works.
find_package(Bullet REQUIRED)
target_include_directories(barricade_engine PRIVATE ${BULLET_INCLUDE_DIRS})
target_link_libraries(barricade_engine PUBLIC ${BULLET_LIBRARIES})
