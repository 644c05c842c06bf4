// Every file and folder name the program's data folders use, in one place.
// Where Windows would treat two spellings as one file ("Vldown.log" and
// "vldown.log", "fonts" and "Fonts"), one constant serves both.
#pragma once

namespace common::file_names {

// The product folder inside the user's data folder.
inline constexpr const char* kProductFolder = "Velmora";
// The settings store's INI form, in the product folder.
inline constexpr const char* kViewerIni = "Viewer.ini";
// The program's fonts, in a subfolder of the product folder.
inline constexpr const char* kFontsFolder = "fonts";
inline constexpr const char* kFontFilePattern = "*.ttf";
// The viewer control's download log, in the product folder.
inline constexpr const char* kDownloadLog = "Vldown.log";
// The music library's list of pieces.
inline constexpr const char* kLibraryList = "sheetmusic.xml";
// The CD player's track titles, by disc identity, in the product folder.
inline constexpr const char* kCdPlayerIni = "cdplayer.ini";
// Prefix of the probe file that tests whether a folder is writable.
inline constexpr const char* kWritableProbePrefix = "~te";

} // namespace common::file_names
