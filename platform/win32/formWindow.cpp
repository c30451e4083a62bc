// The form's own window, the making and destroying of all the windows, and the messages
// every control's window sends to the form.
#include "platform/win32/formWindow.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win32/systemLibraries.h"
#include "platform/win32/windowKinds.h"
#include "platform/win32/windowLayer.h"

namespace tav::win32 {
namespace {

FormWindow* g_creating = nullptr;  // the form whose window is being created right now

FormWindow* FromWindow(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(root ? root : hwnd, GWLP_USERDATA));
  return self ? self : g_creating;
}

LOGFONTA ToLogFont(const TFont& font) {
  LOGFONTA lf{};
  lf.lfHeight = font.Height;
  lf.lfWeight = (font.Styles & TFont::Bold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.Styles & TFont::Italic) ? TRUE : FALSE;
  lf.lfUnderline = (font.Styles & TFont::Underline) ? TRUE : FALSE;
  lf.lfStrikeOut = (font.Styles & TFont::StrikeOut) ? TRUE : FALSE;
  lf.lfCharSet = static_cast<BYTE>(font.Charset);
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  lstrcpynA(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
  return lf;
}

int ControlId(const TControl& control) {
  const TComponent* owner = control.Owner();
  if (!owner) return 0;
  for (std::size_t i = 0; i < owner->ComponentCount(); ++i) {
    if (owner->Components(i) == &control) return kFirstControlId + static_cast<int>(i);
  }
  return 0;
}

// The form's top-level window: placed with its frame, never hidden by Visible (the modal
// run shows it).
class FormPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  void Apply(ControlProperty what) override {
    switch (what) {
      case ControlProperty::Bounds:
        SetWindowPos(hwnd(), nullptr, control_->Left(), control_->Top(), control_->Width(), control_->Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      case ControlProperty::Visible:
        break;
      default:
        WindowPeer::Apply(what);
        break;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// What every window does

std::string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

void WindowPeer::SetText(const std::string& text) {
  if (!hwnd()) return;
  SetWindowTextA(hwnd(), text.c_str());
  TextShown(text);
}

void WindowPeer::Focus() {
  // Telling the form which control has the focus already is no move.
  if (!hwnd() || form_.Syncing()) return;
  if (GetFocus() != hwnd()) ::SetFocus(hwnd());
  Focused();
}

void WindowPeer::PropertyChanged(ControlProperty what) {
  if (hwnd() && control_) Apply(what);
}

void WindowPeer::Apply(ControlProperty what) {
  switch (what) {
    case ControlProperty::Bounds:
      MoveWindow(hwnd(), control_->Left(), control_->Top(), control_->Width(), control_->Height(), TRUE);
      break;
    case ControlProperty::Visible:
      ShowWindow(hwnd(), control_->Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case ControlProperty::Enabled:
      EnableWindow(hwnd(), control_->Enabled());
      break;
    default:
      break;
  }
}

void WindowPeer::CreateChildren() {
  if (auto* win = dynamic_cast<TWinControl*>(control_)) form_.CreateChildren(*win, hwnd());
}

// ---------------------------------------------------------------------------------------
// Making and destroying the windows

DWORD FormStyle(const TCustomForm& form) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  if (form.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
  switch (form.BorderStyle) {
    case TBorderStyle::Dialog:
      break;  // no minimise or maximise box on a dialog frame
    case TBorderStyle::Sizeable:
    case TBorderStyle::SizeToolWin:
      style |= WS_THICKFRAME;
      [[fallthrough]];
    default:
      if (form.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
      if (form.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
      break;
  }
  if (form.BorderStyle == TBorderStyle::None) style = WS_POPUP | WS_CLIPCHILDREN;
  return style;
}

DWORD FormExStyle(const TCustomForm& form) {
  DWORD ex = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
  if (form.BorderStyle == TBorderStyle::Dialog) ex |= WS_EX_DLGMODALFRAME;
  if (form.BorderStyle == TBorderStyle::ToolWindow || form.BorderStyle == TBorderStyle::SizeToolWin) ex |= WS_EX_TOOLWINDOW;
  return ex;
}

FormWindow::FormWindow(TCustomForm& form) : form_(form) {
  DialogFunctions();  // the common controls' window classes are there from now on
  try {
    formClass_ = std::make_unique<WindowClass>(form.ClassName(), &FormProc);
    panelClass_ = std::make_unique<WindowClass>(kPanelClass, &PanelProc);
    LOGFONTA lf = ToLogFont(form.Font());
    font_ = std::make_unique<GdiObject>(CreateFontIndirectA(&lf));
    CreateWindows();
  } catch (...) {
    DestroyWindows();
    throw;
  }
}

FormWindow::~FormWindow() { DestroyWindows(); }

WindowPeer* FormWindow::PeerOf(HWND hwnd) const {
  auto it = byWindow_.find(hwnd);
  return it == byWindow_.end() ? nullptr : it->second;
}

WindowPeer* FormWindow::PeerOf(const TControl* control) const {
  for (const auto& p : peers_) {
    if (p->control() == control) return p.get();
  }
  return nullptr;
}

void FormWindow::CreateWindows() {
  HWND owner = nullptr;
  if (form_.ParentWindow() && IsWindow(reinterpret_cast<HWND>(form_.ParentWindow()))) {
    owner = GetAncestor(reinterpret_cast<HWND>(form_.ParentWindow()), GA_ROOT);
  }
  auto formPeer = std::make_unique<FormPeer>(*this, form_);
  g_creating = this;
  HWND hwnd = CreateWindowExA(FormExStyle(form_), formClass_->Name(), form_.Caption().c_str(), FormStyle(form_),
                              form_.Left(), form_.Top(), form_.Width(), form_.Height(), owner, nullptr,
                              ThisModule(), nullptr);
  g_creating = nullptr;
  if (!hwnd) throw std::runtime_error("cannot create the form's window");
  hwnd_ = hwnd;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  formPeer->SetWindow(hwnd);
  byWindow_[hwnd] = formPeer.get();
  form_.AttachPeer(formPeer.get());
  formPeer_ = formPeer.get();
  peers_.push_back(std::move(formPeer));
  if (form_.BorderStyle == TBorderStyle::Dialog) {
    // A dialog frame can be neither sized nor minimised nor maximised.
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) DeleteMenu(menu, command, MF_BYCOMMAND);
  }
  CreateChildren(form_, hwnd);
}

void FormWindow::CreateChildren(TWinControl& parent, HWND parentWindow) {
  // In tab order, so that the windows' own order (z-order) agrees with it.
  for (TControl* child : parent.TabOrderedControls()) {
    const WindowKind& kind = KindOf(*child);
    if (kind.madeByPageControl) continue;
    CreateControl(*child, kind, parentWindow).CreateChildren();
  }
}

WindowPeer& FormWindow::CreateControl(TControl& control, const WindowKind& kind, HWND parentWindow) {
  auto peer = kind.newPeer(*this, control);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | peer->ControlStyle();
  if (control.Visible()) style |= WS_VISIBLE;
  if (!control.Enabled()) style |= WS_DISABLED;
  if (control.TabStop()) style |= WS_TABSTOP;
  const std::string text = control.Text();
  HWND hwnd = CreateWindowExA(kind.exStyle, kind.windowClass, text.c_str(), style, control.Left(), control.Top(),
                              control.Width(), control.Height(), parentWindow,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control))), ThisModule(), nullptr);
  if (!hwnd) throw std::runtime_error("cannot create the window of " + control.Name());
  peer->SetWindow(hwnd);
  WindowPeer& raw = *peer;
  byWindow_[hwnd] = &raw;
  peers_.push_back(std::move(peer));
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  if (kind.forwardsNotifications) {
    forwarded_[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForwardingProc)));
  }
  raw.Created();
  control.AttachPeer(&raw);
  raw.Attached();
  return raw;
}

void FormWindow::DestroyWindows() {
  // The components keep what the user entered: their state is copied back before the
  // windows go.
  for (auto& p : peers_) {
    if (p->control() && p->control()->Peer() == p.get()) p->control()->DetachPeer();
  }
  if (hwnd_) {
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    for (auto& [hwnd, proc] : forwarded_) {
      if (IsWindow(hwnd)) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    }
  }
  forwarded_.clear();
  // The form's window takes its children with it; their peers only count them off.
  for (auto it = peers_.rbegin(); it != peers_.rend(); ++it) {
    if (it->get() != formPeer_) (*it)->Destroy();
  }
  peers_.clear();
  formPeer_ = nullptr;
  byWindow_.clear();
  hwnd_ = nullptr;
  glyphs_.clear();
  imageLists_.clear();
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CALLBACK FormWindow::FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->Guard([&] { return self->HandleFormMessage(hwnd, message, wParam, lParam); });
}

LRESULT CALLBACK FormWindow::ForwardingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* self = FromWindow(hwnd);
  WNDPROC original = nullptr;
  if (self) {
    auto it = self->forwarded_.find(hwnd);
    if (it != self->forwarded_.end()) original = it->second;
  }
  switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (self && self->hwnd_) return SendMessageA(self->hwnd_, message, wParam, lParam);
      break;
    case WM_ERASEBKGND:
      if (self) {
        if (WindowPeer* p = self->PeerOf(hwnd); p && p->EraseBackground(reinterpret_cast<HDC>(wParam))) return TRUE;
      }
      break;
    case WM_NOTIFY:
      // The tab control's own notifications go to its parent anyway; these are its children's.
      if (self && self->hwnd_ && reinterpret_cast<NMHDR*>(lParam)->hwndFrom != hwnd) {
        return SendMessageA(self->hwnd_, message, wParam, lParam);
      }
      break;
    default:
      break;
  }
  return original ? CallWindowProcA(original, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT FormWindow::HandleFormMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The close box, Alt+F4 and the system menu's Close: Cancel, and the run ends.
      form_.SetModalResult(mrCancel);
      return 0;
    case WM_DESTROY:
      // The layer lets go of the window before it destroys it, so this is someone else:
      // the owner went and took the form with it. What the user entered went with the
      // windows, so the run ends as a failure, never as OK.
      WindowLost();
      break;
    case WM_COMMAND:
      return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
      return HandleNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_BUTTON) {
        if (WindowPeer* peer = PeerOf(item.hwndItem)) peer->DrawItem(item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels, check boxes and group boxes show the face colour of the page behind them.
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        // Coming back to the form puts the focus back where it was.
        if (TWinControl* active = form_.ActiveControl()) {
          if (WindowPeer* p = PeerOf(active); p && IsWindowVisible(p->hwnd())) {
            ::SetFocus(p->hwnd());
            return 0;
          }
        }
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void FormWindow::WindowLost() {
  if (!error_) error_ = std::make_exception_ptr(std::runtime_error("the form's window was destroyed while it ran"));
  form_.SetModalResult(mrCancel);
}

LRESULT FormWindow::HandleCommand(WPARAM wParam, LPARAM lParam) {
  WindowPeer* peer = PeerOf(reinterpret_cast<HWND>(lParam));
  if (peer && peer->control()) peer->Command(HIWORD(wParam));
  return 0;
}

LRESULT FormWindow::HandleNotify(NMHDR* header) {
  if (WindowPeer* peer = PeerOf(header->hwndFrom)) peer->Notify(*header);
  return 0;
}

}  // namespace tav::win32
