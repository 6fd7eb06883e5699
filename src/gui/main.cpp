/*
 * Registers KorviApp as the wx application and creates the program entry point.
 */
#include "gui/app.h"

wxIMPLEMENT_APP(korvi::gui::KorviApp);
