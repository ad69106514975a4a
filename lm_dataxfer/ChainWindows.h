#pragma once

// The transfer's windows are single instances owned by the library: each is made (loaded) the first
// time it is used and stays, shown or hidden, until it is unloaded; used again after that, it is loaded
// afresh.
class Merge_file;
class Check_data;

namespace xfer::windows {

Merge_file* mergeFile();
Check_data* checkData();
bool mergeFileLoaded();
bool checkDataLoaded();
// Hides the window and lets it go once control is back in the event loop (it may be inside its own
// modal wait); the next use loads a new one.
void unloadMergeFile();
void unloadCheckData();

}  // namespace xfer::windows
