// Toolbar pictures drawn for this program: small SVG shapes, one per button.
#pragma once
#include <wx/bmpbndl.h>

namespace korvi::gui {
wxBitmapBundle ToolIcon(int commandId);
}
