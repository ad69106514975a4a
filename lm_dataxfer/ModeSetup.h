#pragma once

#include <QtGlobal>

// The mode set-up of a transfer: the mode flags and the texts of the windows that differ by mode.
namespace xfer {

enum TransferMode : qint16 { MergeMode = 1, ImportMode = 2, ExportMode = 3 };

struct TransferSession;

// 1 merge, 2 import, any other value export.
void Data_Operate(TransferSession& s, qint16 Op_type);
void To_Merge(TransferSession& s);
void To_import(TransferSession& s);
void To_Export(TransferSession& s);

}  // namespace xfer
