# The room protocol: protocol_generated.h is made from protocol.fbs by flatc.
find_package(FlatBuffers CONFIG REQUIRED)
# flatc runs on the build machine: in a cross build it is the build machine's own program (the
# target's flatbuffers package may name a flatc of the target's processor, or none).
if(CMAKE_CROSSCOMPILING OR NOT TARGET flatbuffers::flatc)
  find_program(BRAWLER_FLATC flatc NO_CMAKE_FIND_ROOT_PATH REQUIRED)
else()
  set(BRAWLER_FLATC flatbuffers::flatc)
endif()
set(BRAWLER_NET_GENERATED ${CMAKE_BINARY_DIR}/generated/net)
add_custom_command(
  OUTPUT ${BRAWLER_NET_GENERATED}/protocol_generated.h
  COMMAND ${BRAWLER_FLATC} --cpp --gen-mutable --reflect-names -o ${BRAWLER_NET_GENERATED}
          ${CMAKE_CURRENT_LIST_DIR}/protocol.fbs
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/protocol.fbs ${BRAWLER_FLATC}
  COMMENT "Room protocol from protocol.fbs")
add_custom_target(brawler_net_protocol DEPENDS ${BRAWLER_NET_GENERATED}/protocol_generated.h)

# Call with the target that compiles src/platform/net.
function(brawler_net_protocol_for target)
  add_dependencies(${target} brawler_net_protocol)
  target_include_directories(${target} SYSTEM PUBLIC ${BRAWLER_NET_GENERATED})
  target_link_libraries(${target} PUBLIC flatbuffers::flatbuffers)
endfunction()
