# LUMARO_SANITIZE=ON builds every target of this tree with AddressSanitizer and UndefinedBehaviorSanitizer,
# any finding fatal (tools/sanitize configures and runs it). Applied before the folders are added, so it
# reaches the compile and link of each library, test and the program alike.
option(LUMARO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(LUMARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # The type checks of a call or cast need the type information of our classes across libraries,
  # which hidden symbols would keep inside each one.
  set(CMAKE_CXX_VISIBILITY_PRESET default)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN OFF)
endif()
