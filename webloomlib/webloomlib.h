#pragma once

#include "webloomlib/webloomlib_export.h"

// The page editor bridge: starts the page editor program and sends it commands. Texts are Shift-JIS,
// NUL-terminated; every function returns 1 or 0 and blocks until the editor has done the command.
// Commands go only to the editor this library started in this process; with none running they return 0.
extern "C" {

// Starts the editor (hidden for exactly "HIDE"), unless the one started before still runs, then asks it
// to come forward. 1 when an editor of ours is ready.
WEBLOOMLIB_EXPORT int OpenWebloom(const char* mode);
// Closes the editor; 0 when none runs.
WEBLOOMLIB_EXPORT int CloseWebloom();
// 0 as well when the editor could not read or write the file.
WEBLOOMLIB_EXPORT int OpenWlmFile(const char* path);
WEBLOOMLIB_EXPORT int SaveWlmFile(const char* path);
WEBLOOMLIB_EXPORT int OutputHtml(const char* path);
WEBLOOMLIB_EXPORT int InsertText(const char* text);
WEBLOOMLIB_EXPORT int InsertObjImage(const char* text);
WEBLOOMLIB_EXPORT int InsertObjMultiMedia(const char* text);
WEBLOOMLIB_EXPORT int SetCgiAddress(const char* address);
// The window system's id of the editor's window (an X11 window), for windows that stand above it; 0 when
// none of ours runs or it was started hidden.
WEBLOOMLIB_EXPORT unsigned long long WebloomWindow();
}
