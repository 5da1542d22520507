/*
 * Maps Qt key codes to another key numbering: letters and digits pass through, function keys are
 * offset, a few keys are explicit, the rest come from a table, and anything else gives 0.
 */
#include "app/virtual_key.h"

#include <Qt>
#include <array>
#include <utility>

namespace kelvo {
namespace {

// Several Qt keys share a value here: Tab and Backtab give 9, Return and Enter 13, Alt and AltGr
// 18.
constexpr std::array<std::pair<int, int>, 37> kKeys = {{
    {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},         {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},      {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},        {Qt::Key_AltGr, 18},
    {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},   {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},         {Qt::Key_Home, 36},       {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},          {Qt::Key_Right, 39},      {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},       {Qt::Key_Insert, 45},     {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},        {Qt::Key_Menu, 93},       {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186}, {Qt::Key_Equal, 187},
    {Qt::Key_Comma, 188},      {Qt::Key_Minus, 189},     {Qt::Key_Period, 190},
    {Qt::Key_Slash, 191},      {Qt::Key_QuoteLeft, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_Apostrophe, 222},
}};

} // namespace

int VirtualKeyFromQt(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // Qt uses the same codes here
    // F1 gives 112 and F24 gives 112 + 23 = 135; F3, for example, is 112 + 2 = 114.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Backslash)
        return 220;
    if (qtKey == Qt::Key_BracketRight)
        return 221;
    // This is a linear scan of 37 entries, and the first match wins.
    for (const auto& [qt, virtualKey] : kKeys) {
        if (qt == qtKey)
            return virtualKey;
    }
    return 0;
}

} // namespace kelvo
