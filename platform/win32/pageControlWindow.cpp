// Page controls as tab controls, and their tab sheets as panels inside them: only the
// active page's sheet is shown, and the focus never stays in a page that went behind.
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

// Notify, TakeAccelerator and SwitchPage only set the component's active page index; the windows
// follow in ShowActivePage, which Apply runs when the ActivePage property changes.
class PageControlPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  // The tabs, then the sheets, which fill the page area that the tabs leave.
  void CreateChildren() override {
    HWND tabs = hwnd();
    if (HIMAGELIST images = form_.ImagesOf(pages().Images())) SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    for (std::size_t i = 0; i < pages().PageCount(); ++i) {
      TTabSheet& sheet = *pages().Pages(i);
      // A local copy, because pszText wants a writable pointer; the tab control keeps its own copy
      // of the text.
      std::string caption = sheet.Caption();
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_IMAGE;
      item.pszText = caption.data();
      item.iImage = sheet.ImageIndex();
      SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
    RECT area;
    GetClientRect(tabs, &area);
    // FALSE turns the control's whole client area into the part left for a page. It has to come
    // after the images and tabs are in, since they decide how much room the tab row takes.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (std::size_t i = 0; i < pages().PageCount(); ++i) {
      TTabSheet& sheet = *pages().Pages(i);
      sheet.SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
      WindowPeer& made = form_.CreateControl(sheet, kTabSheetKind, tabs);
      // Each sheet stays hidden while its children are made; ShowActivePage reveals the active one
      // once all exist.
      ShowWindow(made.hwnd(), SW_HIDE);
      made.CreateChildren();
    }
    ShowActivePage();
  }
  void Notify(const NMHDR& header) override {
    // control_ is null once the component is gone. The tab control sends TCN_SELCHANGE for the
    // user's choice but not for TCM_SETCURSEL, so ShowActivePage cannot set off a loop here.
    if (control_ && header.code == TCN_SELCHANGE) {
      pages().SetActivePageIndex(static_cast<int>(SendMessageA(header.hwndFrom, TCM_GETCURSEL, 0, 0)));
    }
  }
  // A page's accelerator brings it to the front.
  bool TakeAccelerator(char c) override {
    // When captions share a letter, the first page in order wins.
    for (std::size_t i = 0; i < pages().PageCount(); ++i) {
      if (Accelerator(pages().Pages(i)->Caption()) == c) {
        pages().SetActivePageIndex(static_cast<int>(i));
        return true;
      }
    }
    return false;
  }
  bool SwitchPage(bool forward) override {
    if (!control_ || !pages().Showing() || pages().PageCount() == 0) return false;
    const int count = static_cast<int>(pages().PageCount());
    // Stepping back adds count - 1 so the sum does not go negative. With three pages, back from 0
    // gives (0 + 2) % 3 = 2, and forward from 2 gives (2 + 1) % 3 = 0.
    pages().SetActivePageIndex((pages().ActivePageIndex() + (forward ? 1 : count - 1)) % count);
    return true;
  }

 protected:
  void Apply(ControlProperty what) override {
    if (what == ControlProperty::ActivePage) {
      ShowActivePage();
    } else {
      WindowPeer::Apply(what);
    }
  }

 private:
  TPageControl& pages() const { return static_cast<TPageControl&>(*control_); }

  void ShowActivePage() {
    const int active = pages().ActivePageIndex();
    if (static_cast<int>(SendMessageA(hwnd(), TCM_GETCURSEL, 0, 0)) != active) {
      SendMessageA(hwnd(), TCM_SETCURSEL, static_cast<WPARAM>(active), 0);
    }
    // Read before any sheet is hidden, so every sheet is compared with the same window.
    HWND focus = GetFocus();
    bool focusHidden = false;
    for (std::size_t i = 0; i < pages().PageCount(); ++i) {
      WindowPeer* sheet = form_.PeerOf(pages().Pages(i));
      if (!sheet) continue;
      const bool show = static_cast<int>(i) == active;
      // IsChild looks at all depths, so a focused control nested in panels on the sheet counts
      // too.
      if (!show && (sheet->hwnd() == focus || IsChild(sheet->hwnd(), focus))) focusHidden = true;
      // SW_SHOWNA shows the sheet without activating it.
      ShowWindow(sheet->hwnd(), show ? SW_SHOWNA : SW_HIDE);
    }
    if (focusHidden) {
      // The form's active control is changed along with the window focus, so neither is left
      // pointing into a hidden page.
      form_.form().SetActiveControl(&pages());
      Focus();
    }
  }
};

// A sheet's caption is also its tab's text; its visibility is the page control's business.
class TabSheetPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  void TextShown(const std::string& text) override {
    auto& sheet = static_cast<TTabSheet&>(*control_);
    WindowPeer* tabs = sheet.PageControl() ? form_.PeerOf(sheet.PageControl()) : nullptr;
    if (!tabs) return;
    TCITEMA item{};
    // Only the text is in the mask, so the tab keeps its image.
    item.mask = TCIF_TEXT;
    std::string copy = text;
    item.pszText = copy.data();
    SendMessageA(tabs->hwnd(), TCM_SETITEMA, static_cast<WPARAM>(sheet.PageIndex()), reinterpret_cast<LPARAM>(&item));
  }
  void Apply(ControlProperty what) override {
    // Passing Visible on could show a sheet that is behind, over the active one; ShowActivePage
    // alone decides that.
    if (what != ControlProperty::Visible) WindowPeer::Apply(what);
  }
};

}  // namespace

const WindowKind kPageControlKind = {&IsA<TPageControl>, WC_TABCONTROLA, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
                                     true, false, &NewPeer<PageControlPeer>};
const WindowKind kTabSheetKind = {&IsA<TTabSheet>, kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, false, true,
                                  &NewPeer<TabSheetPeer>};

}  // namespace tav::win32
