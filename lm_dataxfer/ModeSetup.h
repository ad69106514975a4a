#pragma once

#include <QtGlobal>

// The mode set-up of a transfer: the mode flags and the texts of the windows that differ by mode.
namespace xfer {

enum TransferMode : qint16 { MergeMode = 1, ImportMode = 2, ExportMode = 3 };

// 1 merge, 2 import, any other value export.
void Data_Operate(qint16 Op_type);
void To_Merge();
void To_import();
void To_Export();

}  // namespace xfer
