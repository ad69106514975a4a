#pragma once

// The transfer's windows are single instances owned by the library: each is made (loaded) the first
// time it is used and stays, shown or hidden, until it is unloaded; used again after that, it is loaded
// afresh.
class Add_Profile;
class Check_data;
class Mapping_csv;
class Merge_file;
class Sel_Profile;

namespace xfer::windows {

Sel_Profile* selProfile();
Add_Profile* addProfile();
Mapping_csv* mappingCsv();
Merge_file* mergeFile();
Check_data* checkData();
bool selProfileLoaded();
bool addProfileLoaded();
bool mappingCsvLoaded();
bool mergeFileLoaded();
bool checkDataLoaded();
// Hides the window and lets it go once control is back in the event loop (it may be inside its own
// modal wait); the next use loads a new one.
void unloadSelProfile();
// The profile name window goes with the profile window: closing it ends the transfer.
void unloadAddProfile();
// The mapping screen's going marks the transfer closed.
void unloadMappingCsv();
void unloadMergeFile();
void unloadCheckData();

}  // namespace xfer::windows
