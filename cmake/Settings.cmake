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

# Sanitizers for every target, as -fsanitize= takes them: the asan and fuzz presets
# set address;undefined. The first finding ends the program, and frame pointers
# keep the reported stacks whole.
if(ZEICHENWERT_FUZZ)
  set(sanitize_default "address;undefined")
else()
  set(sanitize_default "")
endif()
set(ZEICHENWERT_SANITIZE "${sanitize_default}" CACHE STRING
  "Sanitizers for every target, e.g. address;undefined (empty: none)")
if(ZEICHENWERT_SANITIZE)
  list(JOIN ZEICHENWERT_SANITIZE "," sanitizers)
  target_compile_options(zeichenwert_settings INTERFACE
    -fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zeichenwert_settings INTERFACE -fsanitize=${sanitizers})
endif()
