// The pictures of the settings dialog: the 16 x 16 button glyphs and page icons, drawn here
// as pixel maps so that the library carries no binary resources. The window layer turns
// them into bitmaps; a fully transparent pixel is where the background shows through.
#pragma once

#include <cstdint>
#include <vector>

namespace tav {

// Picture ids, as TBitBtn::Glyph and TImageList::ImageResources hold them. 0 means none.
enum GlyphId : int {
  kGlyphNone = 0,
  kGlyphOk = 1,        // green tick
  kGlyphCancel = 2,    // red cross
  kGlyphBrowse = 3,    // open folder with a magnifying glass
  kGlyphSetup = 4,     // folder with a ticked check box
  kIconDatabase = 5,   // database cylinder
  kIconDriver = 6,     // gear with a plug
};

inline constexpr int kGlyphSize = 16;

// The picture's pixels, row by row from the top, as 0xAARRGGBB with alpha 0 (transparent) or
// 255 (opaque); empty for an unknown id.
std::vector<std::uint32_t> GlyphPixels(int id);

}  // namespace tav
