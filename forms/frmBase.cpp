/*
 * Brings a form up in two stages. The constructor gives it the declared 96-per-inch look and hooks
 * FormCreate to OnCreate; DoCreate then scales the layout, derives the outer size from the client
 * size and only after that hands over to the base class. FormCreate puts the system font in place
 * and translates. The font comes from one lazily made SharedFont, whose handle is freed through
 * ReleaseSystemMessageFont.
 */
#include "forms/frmBase.h"

#include <memory>

#include "forms/glyphs.h"
#include "translate/unitTranslate.h"

namespace tav {
namespace {

std::unique_ptr<SharedFont>& TheSharedFont() {
  static std::unique_ptr<SharedFont> font;
  return font;
}

// The layouts of all forms were drawn with this font at 96 pixels per inch.
TFont DeclaredFont() {
  TFont font;
  font.Name = "宋体";
  font.Height = -12;
  font.Charset = 134;  // GB2312_CHARSET
  font.Color = 0x80000008;  // clWindowText
  font.Styles = 0;
  return font;
}

// From 96 to 120 pixels per inch, 2 gives (240 + 48) / 96 = 3 and -2 gives -3. The product is
// taken in 64 bits because it may not fit an int.
int Scale(int value, int m, int d) {
  // Rounded like MulDiv, halves away from zero.
  const long long product = static_cast<long long>(value) * m;
  const long long half = d / 2;
  return static_cast<int>(product >= 0 ? (product + half) / d : (product - half) / d);
}

void ScaleChildren(TWinControl& parent, int m, int d) {
  for (std::size_t i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    child->SetBounds(Scale(child->Left(), m, d), Scale(child->Top(), m, d),
                     Scale(child->Width(), m, d), Scale(child->Height(), m, d));
    if (auto* win = dynamic_cast<TWinControl*>(child)) ScaleChildren(*win, m, d);
  }
}

}  // namespace

// A failed query is kept too, with handle 0, so the system is not asked again until the font has
// been released.
const SharedFont& SystemMessageFont() {
  auto& shared = TheSharedFont();
  if (shared) return *shared;
  auto font = std::make_unique<SharedFont>();
  TFont message;
  std::uintptr_t handle = 0;
  if (os::QueryMessageFont(message, handle)) {
    font->font = message;
    font->handle = handle;
  }
  shared = std::move(font);
  return *shared;
}

void ReleaseSystemMessageFont() {
  auto& shared = TheSharedFont();
  if (!shared) return;
  if (shared->handle) os::DeleteFont(shared->handle);
  shared.reset();
}

std::pair<int, int> CenteredOrigin(const os::Rect& r, int width, int height) {
  return {r.left + (r.right - r.left - width) / 2, r.top + (r.bottom - r.top - height) / 2};
}

void ScaleForm(TCustomForm& form, int m, int d) {
  if (m == d || d <= 0) return;
  ScaleChildren(form, m, d);
  form.SetClientSize(Scale(form.ClientWidth(), m, d), Scale(form.ClientHeight(), m, d));
}

TBaseForm::TBaseForm(TComponent* owner) : TForm(owner) {
  SetName("BaseForm");
  SetBounds(188, 172, 600, 400);
  SetCaption("BaseForm");
  Color = 0x8000000F;  // clBtnFace
  SetFont(DeclaredFont());
  ShowHint = true;
  Pictures = &GlyphPixels;
  // ApplySystemFont is virtual: reached through OnCreate and not called in this constructor, it
  // can run a derived form's override.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TBaseForm::ApplySystemFont() { SetFont(SystemMessageFont().font); }

void TBaseForm::FormCreate(TObject*) {
  ApplySystemFont();
  Translator().TranslateForm(*this);
}

void TBaseForm::CenterOnWindow(std::uintptr_t window) {
  os::Rect r;
  if (!os::GetWindowRect(window, r) && !os::GetWorkArea(r)) r = os::PrimaryScreen();
  // A form wider than the area starts to the left of it: 1200 on an area from 0 to 1024 gives -176
  // / 2 = -88.
  const auto [left, top] = CenteredOrigin(r, Width(), Height());
  SetLeft(left);
  SetTop(top);
}

void TBaseForm::DoCreate() {
  ScaleForm(*this, os::ScreenPixelsPerInch(), 96);
  UpdateOuterSize();
  TForm::DoCreate();
}

void TBaseForm::UpdateOuterSize() {
  // Without a positive client size there is nothing to add the frame to, so the bounds stay as
  // they are.
  if (ClientWidth() <= 0 || ClientHeight() <= 0) return;
  const os::Extent frame = os::FormFrameExtent(*this);
  SetBounds(Left(), Top(), ClientWidth() + frame.cx, ClientHeight() + frame.cy);
}

}  // namespace tav
