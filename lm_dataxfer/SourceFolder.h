#pragma once

#include <QString>

// The folder of the copies older versions made of chosen sources (the sources are only ever read now).
namespace xfer {

// Empties the program folder's tmp_file folder (making it when missing): only regular files directly
// in it are removed; a symbolic link is never followed, neither in it nor as the folder itself.
void clearTmpFile();

}  // namespace xfer
