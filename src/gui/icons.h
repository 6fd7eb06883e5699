// Toolbar pictures drawn for this program: small SVG shapes, one per button.
#pragma once
#include <wx/bmpbndl.h>

namespace korvi::gui {
wxBitmapBundle ToolIcon(int commandId);
// An arrow pointing up or down, for the buttons that move an entry in a list.
wxBitmapBundle ArrowBitmap(bool up);
}
