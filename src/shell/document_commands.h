// The document commands: the numbers that name each open, save and export command in the menus,
// the toolbars, the prompts about unsaved work and the panels (save_panel.h).
#pragma once

inline constexpr int kOpenCommand = 25101;
inline constexpr int kSaveScoreCommand = 25205;
inline constexpr int kSaveScoreAsCommand = 25206;
inline constexpr int kExportScoreXmlCommand = 25207;
inline constexpr int kSaveProjectCommand = 25305;
inline constexpr int kSaveProjectAsCommand = 25306;
inline constexpr int kExportTracksXmlCommand = 25308;
