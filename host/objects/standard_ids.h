#pragma once
// Object ids of the shell's standard objects, kept in "DREX_Vell:Location". `vell shell` creates
// them on first run (those whose Linux counterpart exists); class libraries find them by id.
#include "host/objects/model.h"

#define VELL_ID_EDITOR "<VELL_EDITOR>"                   // the user's text editor
#define VELL_ID_FIND_FILES "<VELL_FIND_FILES>"           // a file search tool
#define VELL_ID_TERMINAL "<VELL_TERMINAL>"               // a terminal window
#define VELL_ID_CONSOLE "<VELL_CONSOLE>"                 // a full-screen terminal
#define VELL_ID_COMMAND_REFERENCE "<VELL_COMMAND_REFERENCE>" // the manual pages
#define VELL_ID_ICON_EDITOR "<VELL_ICON_EDITOR>"         // an image editor for icons
#define VELL_ID_SOLITAIRE "<VELL_SOLITAIRE>"
#define VELL_ID_REVERSI "<VELL_REVERSI>"
#define VELL_ID_CHESS "<VELL_CHESS>"
#define VELL_ID_GAMES "<VELL_GAMES>"                     // the games folder
#define VELL_ID_SYSTEM "<VELL_SYSTEM>"                   // the system folder
#define VELL_ID_STARTUP "<VELL_STARTUP>"                 // the start-up folder
#define VELL_ID_SYSTEM_SETTINGS "<VELL_SYSTEM_SETTINGS>"
#define VELL_ID_COLOR_PALETTE "<VELL_COLOR_PALETTE>"
#define VELL_ID_FONT_PALETTE "<VELL_FONT_PALETTE>"
#define VELL_ID_SCHEME_PALETTE "<VELL_SCHEME_PALETTE>"
#define VELL_ID_TEMPLATES "<VELL_TEMPLATES>"             // the templates folder
#define VELL_ID_MINIMIZED_VIEWER "<VELL_MINIMIZED_VIEWER>"
#define VELL_ID_SHREDDER "<VELL_SHREDDER>"               // the trash
#define VELL_ID_DRIVES "<VELL_DRIVES>"                   // the mounted drives
#define VELL_ID_DESKTOP VELL_DESKTOP_ID
#define VELL_ID_HELP_INDEX "<VELL_HELP_INDEX>"
#define VELL_ID_INFORMATION "<VELL_INFORMATION>"         // the information folder
#define VELL_ID_START_HERE "<VELL_START_HERE>"
#define VELL_ID_GLOSSARY "<VELL_GLOSSARY>"
