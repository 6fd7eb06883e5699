// What a document tells its views when something changed, so each view
// redraws only what it must: which file, which bytes, and which kinds of state.
#pragma once
#include <cstdint>

#include "platform/signal.h"

namespace korvi::document {

struct DocumentChange {
    enum What : unsigned {
        kNames = 1u << 0,      // a file got another name, or none
        kData = 1u << 1,       // bytes of the file changed within [start, end)
        kModified = 1u << 2,   // the unsaved-changes flag
        kUndoList = 1u << 3,   // the undo journal's entries (the Undo menu)
        kSelection = 1u << 4,  // a pane's selection
        kMarkers = 1u << 5,    // a pane's markers
    };
    enum class File { Both, Source, Destination };

    unsigned what = 0;
    File file = File::Both;
    uint32_t start = 0;
    uint32_t end = 0;  // 0: to the end of the data (lengths may have changed)

    bool Has(What w) const { return (what & w) != 0; }
};

using DocumentSignal = platform::Signal<const DocumentChange&>;

}  // namespace korvi::document
