# How the build, its tests and its benchmarks start the programs they built. Natively that is the
# program itself. In a cross build with an emulator (the arm64 preset, qemu-user) it is a small
# script in <build>/emulated that runs the program under CMAKE_CROSSCOMPILING_EMULATOR: a test
# that starts a game or a server, ctest and help2man all start that, and it needs no binfmt
# handler on the machine. The program still finds its data next to itself (qemu shows it its
# own path as /proc/self/exe).
#   BRAWLER_RUN_brawler, BRAWLER_RUN_brawler-roomd    the path to start (a generator expression)
#   BRAWLER_RUN_DIR                                    their folder, for PATH (help2man)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(_brawler_emulator "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND _brawler_emulator "'${word}' ")
  endforeach()
  set(BRAWLER_RUN_DIR ${CMAKE_BINARY_DIR}/emulated)
  foreach(program brawler brawler-roomd)
    file(GENERATE OUTPUT ${BRAWLER_RUN_DIR}/${program}
      CONTENT "#!/bin/sh\nexec ${_brawler_emulator}'$<TARGET_FILE:${program}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
    set(BRAWLER_RUN_${program} ${BRAWLER_RUN_DIR}/${program})
  endforeach()
else()
  set(BRAWLER_RUN_DIR $<TARGET_FILE_DIR:brawler>)
  set(BRAWLER_RUN_brawler $<TARGET_FILE:brawler>)
  set(BRAWLER_RUN_brawler-roomd $<TARGET_FILE:brawler-roomd>)
endif()
