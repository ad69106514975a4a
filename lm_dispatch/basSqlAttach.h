#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlAttach {

// The files of an attachment group (ATTACH rows of ATTACH_NO, in SEQNO order) into rows; false on an error.
LM_DISPATCH_EXPORT bool OpenAttach(db::Connection& c, db::Recordset& rows, int attachNo);

}  // namespace basSqlAttach
