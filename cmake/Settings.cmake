# Language level, warnings and target definitions shared by every product and test target.
add_library(zeichenwert_settings INTERFACE)
target_compile_features(zeichenwert_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(zeichenwert_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor)
if(ZEICHENWERT_WERROR)
  target_compile_options(zeichenwert_settings INTERFACE -Werror)
endif()
if(WIN32)
  target_compile_definitions(zeichenwert_settings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  # The exe runs alone, without the MinGW runtime DLLs beside it.
  target_link_options(zeichenwert_settings INTERFACE -static)
endif()
