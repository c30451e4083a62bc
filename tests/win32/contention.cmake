# The other processes of contention_test: readers through the DLL, and a saver and a
# recorder to be killed at random moments.
add_executable(contender ${CMAKE_CURRENT_SOURCE_DIR}/contender.cpp)
tav_defaults(contender)
target_include_directories(contender PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(contender PRIVATE tav_store user32)
add_dependencies(contention_test contender tavcfg)
target_link_libraries(contention_test PRIVATE gdi32 user32 comctl32)
