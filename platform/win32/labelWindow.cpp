// Labels: sized to their caption when AutoSize is set, every line of it (as wide as its
// widest line, as tall as its lines); their accelerator focuses the label's FocusControl.
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

class LabelPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void Attached() override { FitCaption(); }
  bool TakeAccelerator(char c) override {
    if (!CaptionAccelerates(c)) return false;
    TWinControl* target = label().FocusControl();
    if (!target || !target->CanFocus()) return false;
    form_.form().SetActiveControl(target);
    target->SetFocus();
    return true;
  }

 protected:
  void TextShown(const std::string&) override { FitCaption(); }

 private:
  TLabel& label() const { return static_cast<TLabel&>(*control_); }

  void FitCaption() {
    if (!label().AutoSize) return;
    const std::string text = label().Caption();
    HDC dc = GetDC(hwnd());
    HGDIOBJ old = SelectObject(dc, form_.Font());
    RECT r{0, 0, 0, 0};
    // The flags the static window draws with, less the word break: a caption of two lines
    // (CR LF) measures two lines, and the widest line gives the width.
    DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    if (r.right != label().Width() || r.bottom != label().Height()) {
      label().SetBounds(label().Left(), label().Top(), r.right, r.bottom);
    }
  }
};

}  // namespace

const WindowKind kLabelKind = {&IsA<TLabel>, "STATIC", SS_LEFT, 0, false, false, &NewPeer<LabelPeer>};

}  // namespace tav::win32
