# Game database: the built-in data files and the Unicode tables.

vorflux_embed(vorflux_core src/games/known_games.toml known_games_toml)
vorflux_embed(vorflux_core src/games/steam_genres.tsv steam_genres_tsv)

# Letter/digit and case tables for game names, generated from the Unicode
# Character Database (Debian's unicode-data package) by our own small tool.
set(VORFLUX_UCD_DIR "/usr/share/unicode" CACHE PATH "Folder with UnicodeData.txt, DerivedCoreProperties.txt and SpecialCasing.txt")
vorflux_host_tool(ucd_tables tools/ucd/ucd_tables.cpp)
set(ucd_files
  "${VORFLUX_UCD_DIR}/UnicodeData.txt"
  "${VORFLUX_UCD_DIR}/DerivedCoreProperties.txt"
  "${VORFLUX_UCD_DIR}/SpecialCasing.txt")
foreach(f ${ucd_files})
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "${f} is missing: run scripts/setup (package unicode-data)")
  endif()
endforeach()
set(ucd_out "${VORFLUX_GEN}/games_unicode_tables.cpp")
add_custom_command(OUTPUT "${ucd_out}"
  COMMAND "${VORFLUX_TOOL_ucd_tables}" "${VORFLUX_UCD_DIR}" "${ucd_out}"
  DEPENDS "${VORFLUX_TOOL_ucd_tables}" ${ucd_files}
  COMMENT "Generating Unicode tables")
target_sources(vorflux_core PRIVATE "${ucd_out}")
