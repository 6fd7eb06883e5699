/*
 * Builds toolbar and arrow icons from inline SVG text. Body picks an SVG fragment for a command
 * id, and any id without its own case gets the default shape. ToolIcon wraps the fragment in a
 * 16x16 svg root with a matching viewBox and passes the text to wxBitmapBundle::FromSVG, which
 * renders it at the scale the display needs. ArrowBitmap holds two complete documents, one for
 * each direction. Every fragment's coordinates assume the 0..16 viewBox, so changing the wrapper's
 * size would mean redrawing them.
 */
#include "gui/icons.h"

#include <string>

#include "commands/command_table.h"

namespace korvi::gui {
namespace {
using namespace commands;

// The body of a 16x16 picture for each button; anything without its own
// picture gets a plain rounded square.
const char* Body(int id) {
    // Each case returns a string literal, so the pointer stays valid after Body returns.
    switch (id) {
    case kCmdOpenSource:
        return "<path d='M1 4h5l1 2h7v8H1z' fill='#e8c050' stroke='#806020'/>";
    case kCmdSaveDestinationAs:
        return "<rect x='2' y='2' width='12' height='12' fill='#4060c0' stroke='#203070'/>"
               "<rect x='4' y='2' width='8' height='4' fill='#fff'/><rect x='4' y='9' width='8' height='5' fill='#ddd'/>";
    case kCmdCut:
        return "<circle cx='4.5' cy='12' r='2.2' fill='none' stroke='#333' stroke-width='1.5'/>"
               "<circle cx='11.5' cy='12' r='2.2' fill='none' stroke='#333' stroke-width='1.5'/>"
               "<path d='M5.5 10L11 1M10.5 10L5 1' stroke='#333' stroke-width='1.5'/>";
    case kCmdCopy:
        return "<rect x='1.5' y='1.5' width='8' height='10' fill='#fff' stroke='#333'/>"
               "<rect x='6.5' y='4.5' width='8' height='10' fill='#fff' stroke='#333'/>";
    case kCmdPasteOver:
        return "<rect x='2' y='2' width='10' height='13' fill='#c09050' stroke='#604020'/>"
               "<rect x='7' y='6' width='8' height='9' fill='#fff' stroke='#333'/>";
    case kCmdGraphicEq:
        return "<path d='M3 2v12M8 2v12M13 2v12' stroke='#666'/>"
               "<rect x='1' y='8' width='4' height='2' fill='#246'/><rect x='6' y='4' width='4' height='2' fill='#246'/>"
               "<rect x='11' y='10' width='4' height='2' fill='#246'/>";
    case kCmdParagraphicEq:
        return "<path d='M1 11C4 11 5 3 8 3S12 11 15 11' fill='none' stroke='#246' stroke-width='1.6'/>";
    case kCmdFileConversions:
        return "<path d='M1 5h10l-3-3M15 11H5l3 3' fill='none' stroke='#2a6' stroke-width='1.6'/>";
    case kCmdChangeSpeed:
        return "<circle cx='8' cy='9' r='6' fill='#fff' stroke='#333'/><path d='M8 9l4-4' stroke='#c22' stroke-width='1.6'/>";
    case kCmdCrossfade:
        return "<path d='M1 3L15 13M1 13L15 3' stroke='#246' stroke-width='1.6'/>";
    case kCmdReverb:
        return "<path d='M3 8a2 2 0 0 1 0 0M5 5a4 4 0 0 1 0 6M8 3a7 7 0 0 1 0 10M11 1a10 10 0 0 1 0 14' "
               "fill='none' stroke='#246' stroke-width='1.4'/>";
    case kCmdValve:
        return "<path d='M4 15V7a4 4 0 0 1 8 0v8z' fill='#fd8' stroke='#853'/><path d='M6 12h4M8 8v4' stroke='#c40'/>";
    case kCmdDynamics:
        return "<path d='M1 15L8 8L15 6' fill='none' stroke='#246' stroke-width='1.6'/><path d='M1 1v14h14' "
               "fill='none' stroke='#888'/>";
    case kCmdRewind: return "<path d='M8 3L1 8l7 5zM15 3L8 8l7 5z' fill='#333'/>";
    case kCmdFastForward: return "<path d='M1 3l7 5-7 5zM8 3l7 5-7 5z' fill='#333'/>";
    case kCmdPause: return "<rect x='3' y='3' width='3.5' height='10' fill='#333'/><rect x='9.5' y='3' width='3.5' height='10' fill='#333'/>";
    case kCmdRecordFile: return "<circle cx='8' cy='8' r='5.5' fill='#d22'/>";
    case kCmdStop: return "<rect x='3' y='3' width='10' height='10' fill='#333'/>";
    case kCmdPlay: return "<path d='M4 2l10 6-10 6z' fill='#282'/>";
    case kCmdPlayLooped:
        return "<path d='M3 3l7 5-7 5z' fill='#282'/><path d='M12 4a4 4 0 1 1 0 8' fill='none' stroke='#282' stroke-width='1.5'/>";
    case kCmdZoomIn:
        return "<circle cx='6.5' cy='6.5' r='4.5' fill='#fff' stroke='#333' stroke-width='1.5'/>"
               "<path d='M10 10l5 5M4 6.5h5M6.5 4v5' stroke='#333' stroke-width='1.5'/>";
    case kCmdZoomOut:
        return "<circle cx='6.5' cy='6.5' r='4.5' fill='#fff' stroke='#333' stroke-width='1.5'/>"
               "<path d='M10 10l5 5M4 6.5h5' stroke='#333' stroke-width='1.5'/>";
    // Any command id not listed above, including ids added later, falls through to this default.
    default: return "<rect x='2' y='2' width='12' height='12' rx='3' fill='#999'/>";
    }
}
}  // namespace

wxBitmapBundle ToolIcon(int commandId) {
    // The fragment is pasted in with no escaping, so each Body string must itself be valid SVG
    // markup.
    const std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' "
                                        "viewBox='0 0 16 16'>") +
                            Body(commandId) + "</svg>";
    // 16x16 is the default size. The bundle can render larger sizes from the same SVG for
    // high-resolution displays.
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

wxBitmapBundle ArrowBitmap(bool up) {
    // The two strings differ only in their path, which the flag chooses between.
    const char* svg = up ? "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                           "<path d='M8 2l6 7h-4v5H6V9H2z' fill='#246'/></svg>"
                         : "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                           "<path d='M8 14l6-7h-4V2H6v5H2z' fill='#246'/></svg>";
    return wxBitmapBundle::FromSVG(svg, wxSize(16, 16));
}

}  // namespace korvi::gui
