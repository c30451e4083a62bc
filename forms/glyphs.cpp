/*
 * Keeps the button glyphs and page icons as text, one string per pixel row and one letter per
 * pixel, and converts them to colour values on request. GlyphPixels finds a picture through Map
 * and passes each of its letters through Colour, so a picture is changed by editing its strings
 * alone. The row widths are checked while compiling, which lets the conversion index the strings
 * without bounds checks. The maps are constant and each call builds a new vector, so calls share
 * no changeable state and need no order.
 */
#include "forms/glyphs.h"

#include <array>
#include <cstddef>

namespace tav {
namespace {

using PixelMap = std::array<const char*, kGlyphSize>;

// One letter per pixel; '.' is transparent.
std::uint32_t Colour(char c) {
  switch (c) {
    // The top byte 0xFF makes a pixel opaque. Black needs it most: without it the value would be
    // 0, the same as transparent.
    case 'k': return 0xFF000000;  // outline
    case 'g': return 0xFF007A00;  // dark green
    case 'G': return 0xFF2EC22E;  // green
    case 'r': return 0xFF9A0000;  // dark red
    case 'R': return 0xFFE82020;  // red
    case 'o': return 0xFF8C6414;  // folder edge
    case 'y': return 0xFFE8C050;  // folder
    case 'Y': return 0xFFFCE89C;  // folder, lit side
    case 'n': return 0xFF183C78;  // cylinder edge
    case 'b': return 0xFF3C78C8;  // cylinder
    case 'B': return 0xFF9CC8F4;  // cylinder top, lens
    case 'w': return 0xFFFFFFFF;
    case 's': return 0xFFC8C8C8;  // steel
    case 'm': return 0xFF8C8C8C;
    case 'd': return 0xFF505050;
    // Besides '.', a mistyped letter ends up here: it still compiles and shows as a transparent
    // hole.
    default: return 0;
  }
}

constexpr PixelMap kOk = {
    "................",
    "................",
    "...........gg...",
    "..........gGGg..",
    ".........gGGGg..",
    "........gGGGg...",
    ".gg....gGGGg....",
    "gGGg..gGGGg.....",
    "gGGGggGGGg......",
    ".gGGGGGGg.......",
    "..gGGGGGg.......",
    "...gGGGg........",
    "....gGg.........",
    ".....g..........",
    "................",
    "................",
};

constexpr PixelMap kCancel = {
    "................",
    "................",
    "..rr........rr..",
    ".rRRr......rRRr.",
    "..rRRr....rRRr..",
    "...rRRr..rRRr...",
    "....rRRrrRRr....",
    ".....rRRRRr.....",
    ".....rRRRRr.....",
    "....rRRrrRRr....",
    "...rRRr..rRRr...",
    "..rRRr....rRRr..",
    ".rRRr......rRRr.",
    "..rr........rr..",
    "................",
    "................",
};

constexpr PixelMap kBrowse = {
    "................",
    ".oooo...........",
    "oYYYYo..........",
    "oYyyyoooooooo...",
    "oYyyyyyyyyyyo...",
    "oYyyyyyyyyyyo...",
    "oYyooooooooooooo",
    "oYoYYYYYYYYYYYo.",
    "ooYYYYYYddddYo..",
    "oYYYYYYdBBBBd...",
    "oooooodBwBBBBd..",
    "......dBBBBBBd..",
    ".......dBBBBd...",
    "........ddddkk..",
    "............kkk.",
    ".............kk.",
};

constexpr PixelMap kSetup = {
    "................",
    ".oooo...........",
    "oYYYYo..........",
    "oYyyyoooooooo...",
    "oYyyyyyyyyyyo...",
    "oYyyyyyyyyyyo...",
    "oYyyyyykkkkkkkkk",
    "oYyyyyykwwwwwwwk",
    "oYyyyyykwwwwwgwk",
    "oYyyyyykwwwwggwk",
    "oYyyyyykwgwggwwk",
    "oooooookwggggwwk",
    ".......kwwggwwwk",
    ".......kwwwwwwwk",
    ".......kkkkkkkkk",
    "................",
};

constexpr PixelMap kDatabase = {
    "................",
    ".....nnnnnn.....",
    "...nnBBBBBBnn...",
    "..nBBBBBBBBBBn..",
    "..nnBBBBBBBBnn..",
    "..nbnnnnnnnnbn..",
    "..nbbbbbbbbbbn..",
    "..nbbbbbbbbbbn..",
    "..nnbbbbbbbbnn..",
    "..nbnnnnnnnnbn..",
    "..nbbbbbbbbbbn..",
    "..nbbbbbbbbbbn..",
    "..nbbbbbbbbbbn..",
    "...nnbbbbbbnn...",
    ".....nnnnnn.....",
    "................",
};

constexpr PixelMap kDriver = {
    "......dd........",
    "..dd.dssd.dd....",
    "..dssdssdssd....",
    "...dssssssd.....",
    ".ddsssddsssdd...",
    ".dsssd..dsssd...",
    ".dsssd..dsssd...",
    ".ddsssddsssdd...",
    "...dssssssd.....",
    "..dssdssdssd....",
    "..dd.dssd.dd.ss.",
    "......dd..kkkkk.",
    "......kkkkkkkkk.",
    "..........kkkkk.",
    "..........kk.ss.",
    "..........kk....",
};

// Counts each row up to its terminator. A map with too few strings fails as well, because its last
// entries are null and reading them is not a constant expression.
constexpr bool SixteenWide(const PixelMap& map) {
  for (const char* row : map) {
    std::size_t n = 0;
    while (row[n]) ++n;
    if (n != kGlyphSize) return false;
  }
  return true;
}
// A new map must be added here. Unchecked, a 15-letter row would give its terminator as a
// transparent last pixel, and a shorter one would be read past its end.
static_assert(SixteenWide(kOk) && SixteenWide(kCancel) && SixteenWide(kBrowse) &&
              SixteenWide(kSetup) && SixteenWide(kDatabase) && SixteenWide(kDriver));

// Null for kGlyphNone and for any id without a picture; GlyphPixels turns that into an empty
// vector.
const PixelMap* Map(int id) {
  switch (id) {
    case kGlyphOk: return &kOk;
    case kGlyphCancel: return &kCancel;
    case kGlyphBrowse: return &kBrowse;
    case kGlyphSetup: return &kSetup;
    case kIconDatabase: return &kDatabase;
    case kIconDriver: return &kDriver;
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::uint32_t> GlyphPixels(int id) {
  const PixelMap* map = Map(id);
  if (!map) return {};
  std::vector<std::uint32_t> pixels;
  pixels.reserve(kGlyphSize * kGlyphSize);
  // Pixel (x, y) lands at index y * 16 + x: in kOk the first 'g' of row 2 is at x = 11, so element
  // 43 is 0xFF007A00.
  for (const char* row : *map) {
    for (std::size_t x = 0; x < kGlyphSize; ++x) pixels.push_back(Colour(row[x]));
  }
  return pixels;
}

}  // namespace tav
