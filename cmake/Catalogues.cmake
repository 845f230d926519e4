# The translations: po/<language>.po compiled by msgfmt into
# <build>/locale/<language>/LC_MESSAGES/brawler.mo, where the game finds them next to itself
# (installed beside the data files, share/brawler/locale). msgfmt --check refuses a catalogue
# whose translations lose or add a format's "%s".
find_program(MSGFMT msgfmt)
if(NOT MSGFMT)
  message(FATAL_ERROR "msgfmt not found: the translations need GNU gettext (scripts/setup)")
endif()

set(BRAWLER_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
file(GLOB _brawler_po CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(_brawler_mo "")
foreach(po ${_brawler_po})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${BRAWLER_LOCALE_DIR}/${lang}/LC_MESSAGES/brawler.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRAWLER_LOCALE_DIR}/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Catalogue ${lang}"
    VERBATIM)
  list(APPEND _brawler_mo ${mo})
endforeach()
add_custom_target(brawler_catalogues ALL DEPENDS ${_brawler_mo})
