#pragma once

namespace TrBlock
{
/** The block size every measurement prepares its plugins with and renders in, and the live
    stream's: named once, so that the window, the cards and the command line measure alike. */
inline constexpr int size = 512;
}
