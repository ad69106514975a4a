#pragma once

class QWidget;
namespace db {
class Connection;
}
namespace grid {
class FlexGrid;
}

// The previews' column titles: each column id becomes its field name ("アドレス番号" for ADDRESS_NO in any
// letter case); at the first id without a FIELD row "Get Title Error" is shown and that column and those
// after it keep their ids.
void titlePreviewColumns(db::Connection& c, grid::FlexGrid& grid, QWidget* parent);
