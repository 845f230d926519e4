# The room protocol: protocol_generated.h is made from protocol.fbs by flatc.
find_package(FlatBuffers CONFIG REQUIRED)
set(BRAWLER_NET_GENERATED ${CMAKE_BINARY_DIR}/generated/net)
add_custom_command(
  OUTPUT ${BRAWLER_NET_GENERATED}/protocol_generated.h
  COMMAND flatbuffers::flatc --cpp --gen-mutable --reflect-names -o ${BRAWLER_NET_GENERATED}
          ${CMAKE_CURRENT_LIST_DIR}/protocol.fbs
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/protocol.fbs flatbuffers::flatc
  COMMENT "Room protocol from protocol.fbs")
add_custom_target(brawler_net_protocol DEPENDS ${BRAWLER_NET_GENERATED}/protocol_generated.h)

# Call with the target that compiles src/platform/net.
function(brawler_net_protocol_for target)
  add_dependencies(${target} brawler_net_protocol)
  target_include_directories(${target} SYSTEM PUBLIC ${BRAWLER_NET_GENERATED})
  target_link_libraries(${target} PUBLIC flatbuffers::flatbuffers)
endfunction()
