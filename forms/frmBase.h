// The base of every form of the library: the system's message font in place of the declared
// one, translation once the form has been built, centring over a foreign window, and the
// library's glyphs as the pictures of its buttons and image lists.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/components.h"
#include "platform/system.h"

namespace tav {

class TBaseForm : public TForm {
 public:
  explicit TBaseForm(TComponent* owner);
  TAV_CLASS_NAME(TBaseForm)

  // The form takes the attributes of the shared message font.
  virtual void ApplySystemFont();
  // The OnCreate handler: the font first, then the translation, so that translated texts
  // are laid out in the font they are shown in.
  void FormCreate(TObject* sender);
  // Centres the form (its outer size) over the window, else over the desktop work area,
  // else over the primary screen. Nothing is clamped.
  void CenterOnWindow(std::uintptr_t window);

  // Fits the 96-per-inch layout to the screen and works out the outer size, as loading a
  // form does, before OnCreate runs.
  void DoCreate() override;

 private:
  void UpdateOuterSize();
};

// The one message font of the library, made on first use and kept until unload. When the
// system does not tell its message font, the font has the platform's default attributes
// and no handle.
struct SharedFont {
  TFont font;
  std::uintptr_t handle = 0;
};
const SharedFont& SystemMessageFont();
// Deletes the shared font's handle and forgets the font (library unload).
void ReleaseSystemMessageFont();

// The origin that centres an outer size on rect: each half of the difference divided with
// truncation toward zero, as integer division does.
std::pair<int, int> CenteredOrigin(const os::Rect& rect, int width, int height);

// Scales every control's position and size, and the form's client size, by m / d (rounded),
// the way a form drawn at d pixels per inch is shown on an m-per-inch screen.
void ScaleForm(TCustomForm& form, int m, int d);

}  // namespace tav
