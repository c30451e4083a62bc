# The other processes of unitKeyFile_contention_test: readers through the DLL, and a saver and a
# recorder to be killed at random moments.
add_executable(contender ${CMAKE_CURRENT_SOURCE_DIR}/contender.cpp)
tav_defaults(contender)
target_include_directories(contender PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(contender PRIVATE tav_store user32)
add_dependencies(unitKeyFile_contention_test contender tavcfg)
target_link_libraries(unitKeyFile_contention_test PRIVATE gdi32 user32 comctl32)
