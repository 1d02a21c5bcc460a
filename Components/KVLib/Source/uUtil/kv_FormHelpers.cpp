/*
 * Builds a grid's text key and pairs each busy-cursor push with a pop through object lifetime.
 */
#include "kv_FormHelpers.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/grid/GridView.h"

namespace utl {

QString getGridPath(const grid::GridView& grid) {
    // Without an owning form, a grid named List gives "_List".
    return grid.formName() + u'_' + grid.gridName();
}

AutoScreenCursor::AutoScreenCursor() {
    ui::busyCursor().push();
}

AutoScreenCursor::~AutoScreenCursor() {
    ui::busyCursor().pop();
}

}  // namespace utl
