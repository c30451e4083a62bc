// Forms and their controls as Win32 windows, and the modal run on the calling thread.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windowLayer.h"

namespace tav::win32 {
namespace {

// ---------------------------------------------------------------------------------------
// Bookkeeping of what the layer holds

int g_liveObjects = 0;
PictureSource g_pictures;

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

struct GdiObject {
  HGDIOBJ handle = nullptr;
  GdiObject() = default;
  explicit GdiObject(HGDIOBJ h) : handle(h) {
    if (handle) ++g_liveObjects;
  }
  ~GdiObject() {
    if (handle && DeleteObject(handle)) --g_liveObjects;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
};

struct ImageListHandle {
  HIMAGELIST handle = nullptr;
  explicit ImageListHandle(HIMAGELIST h) : handle(h) {
    if (handle) ++g_liveObjects;
  }
  ~ImageListHandle() {
    if (handle && ImageList_Destroy(handle)) --g_liveObjects;
  }
  ImageListHandle(const ImageListHandle&) = delete;
  ImageListHandle& operator=(const ImageListHandle&) = delete;
};

// A window class that exists only while a form of it is shown. Classes registered by a
// library stay behind when the library is unloaded, with a window procedure that is gone;
// registering for the time of the run leaves nothing behind. Runs inside runs (a driver's
// setup dialog that shows one of ours again) share the registration.
class WindowClass {
 public:
  WindowClass(const std::string& name, WNDPROC proc) : name_(name) {
    int& users = Users()[name_];
    if (users++ > 0) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name_.c_str();
    ATOM atom = RegisterClassExA(&wc);
    if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
      // Left by a run that never finished (its thread died): take the name over.
      UnregisterClassA(name_.c_str(), ThisModule());
      atom = RegisterClassExA(&wc);
    }
    if (!atom) {
      --users;
      throw std::runtime_error("cannot register window class " + name_);
    }
    ++g_liveObjects;
  }
  ~WindowClass() {
    if (--Users()[name_] > 0) return;
    if (UnregisterClassA(name_.c_str(), ThisModule())) --g_liveObjects;
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  const char* Name() const { return name_.c_str(); }

 private:
  static std::map<std::string, int>& Users() {
    static std::map<std::string, int> users;
    return users;
  }
  std::string name_;
};

constexpr const char* kPanelClass = "TavPanel";
constexpr UINT kAcceleratorPrefix = '&';

std::string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// The accelerator character of a caption ("&O" gives 'o'), or 0.
char Accelerator(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(caption[i]))) {
      ++i;
    } else if (caption[i] == static_cast<char>(kAcceleratorPrefix)) {
      if (caption[i + 1] != static_cast<char>(kAcceleratorPrefix)) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
      }
      ++i;  // "&&" is a plain '&'
    }
  }
  return 0;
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

// A 16 x 16 picture as an image list with a mask: transparent pixels become magenta in a
// bitmap first, which the mask is then made from.
HIMAGELIST NewImageList() { return ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2); }

void AddPicture(HIMAGELIST list, int id) {
  constexpr COLORREF kMagenta = RGB(255, 0, 255);
  std::vector<std::uint32_t> pixels = g_pictures ? g_pictures(id) : std::vector<std::uint32_t>{};
  if (pixels.size() != 16 * 16) pixels.assign(16 * 16, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 16;
  info.bmiHeader.biHeight = -16;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!bitmap) return;
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // 0x00RRGGBB in a DIB; magenta where the picture is transparent.
    out[i] = (pixels[i] >> 24) ? (pixels[i] & 0xFFFFFF) : 0xFF00FF;
  }
  ImageList_AddMasked(list, bitmap, kMagenta);
  DeleteObject(bitmap);
}

// ---------------------------------------------------------------------------------------
// Disabling the rest of the thread while a form runs

class DisabledWindows {
 public:
  DisabledWindows(HWND except, HWND owner) : except_(except) {
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
    // The owner may belong to another thread of the host.
    if (owner && std::find(windows_.begin(), windows_.end(), owner) == windows_.end()) Disable(owner);
  }
  ~DisabledWindows() { Restore(); }
  void Restore() {
    for (HWND w : windows_) {
      if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    windows_.clear();
  }

 private:
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM self) {
    auto* me = reinterpret_cast<DisabledWindows*>(self);
    if (hwnd != me->except_ && IsWindowVisible(hwnd)) me->Disable(hwnd);
    return TRUE;
  }
  void Disable(HWND w) {
    if (!IsWindowEnabled(w)) return;
    EnableWindow(w, FALSE);
    windows_.push_back(w);
  }
  HWND except_;
  std::vector<HWND> windows_;
};

// ---------------------------------------------------------------------------------------
// The windows of one shown form

class FormWindow;

enum class WindowKind { Form, PageControl, TabSheet, GroupBox, Label, Edit, CheckBox, RadioButton, Button, OwnerDrawButton, Panel };

class Peer final : public ControlPeer {
 public:
  Peer(FormWindow& form, TControl& control, WindowKind kind) : form_(form), control_(&control), kind_(kind) {}
  ~Peer() override { Destroy(); }

  void SetWindow(HWND hwnd) {
    hwnd_ = hwnd;
    ++g_liveObjects;
  }
  void Destroy() {
    if (!hwnd_) return;
    HWND h = std::exchange(hwnd_, nullptr);
    if (IsWindow(h)) DestroyWindow(h);
    --g_liveObjects;
  }
  HWND hwnd() const { return hwnd_; }
  TControl* control() const { return control_; }
  WindowKind kind() const { return kind_; }

  std::string GetText() const override { return hwnd_ ? WindowText(hwnd_) : std::string(); }
  void SetText(const std::string& text) override;
  bool GetChecked() const override {
    return hwnd_ && SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(bool on) override {
    if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  bool GetModified() const override { return hwnd_ && kind_ == WindowKind::Edit && SendMessageA(hwnd_, EM_GETMODIFY, 0, 0); }
  void SetModified(bool on) override {
    if (hwnd_ && kind_ == WindowKind::Edit) {
      SendMessageA(hwnd_, EM_SETMODIFY, on, 0);
      lastModified_ = on;
    }
  }
  // The program (Tab, Enter, an accelerator) moves the focus here; an edit box entered that
  // way has its text selected, so that typing replaces it.
  void Focus() override;
  void PropertyChanged(ControlProperty what) override;
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }
  void ControlDestroyed() override { control_ = nullptr; }

  // The edit box's text changed: undo the change when it took the text past MaxLength bytes.
  void EditChanged();
  // Remembers the text as the last one within the limit.
  void EditAccepted() {
    lastText_ = WindowText(hwnd_);
    lastModified_ = SendMessageA(hwnd_, EM_GETMODIFY, 0, 0) != 0;
    SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&lastSelStart_), reinterpret_cast<LPARAM>(&lastSelEnd_));
  }

 private:
  FormWindow& form_;
  TControl* control_;
  WindowKind kind_;
  HWND hwnd_ = nullptr;
  // Edit boxes with a byte limit.
  bool reverting_ = false;
  std::string lastText_;
  bool lastModified_ = false;
  DWORD lastSelStart_ = 0, lastSelEnd_ = 0;
};

class FormWindow {
 public:
  explicit FormWindow(TCustomForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  int Run();
  std::exception_ptr TakeError() { return std::exchange(error_, nullptr); }

  TCustomForm& form() { return form_; }
  HFONT Font() const { return font_ ? static_cast<HFONT>(font_->handle) : nullptr; }
  Peer* PeerOf(HWND hwnd) const {
    auto it = byWindow_.find(hwnd);
    return it == byWindow_.end() ? nullptr : it->second;
  }
  Peer* PeerOf(const TControl* control) const {
    for (const auto& p : peers_) {
      if (p->control() == control) return p.get();
    }
    return nullptr;
  }
  void ShowActivePage(TPageControl& pages);
  void SizeLabel(TLabel& label);

  // Runs body and turns an exception into the end of the run.
  template <class Body>
  LRESULT Guard(Body&& body, LRESULT onError = 0) noexcept {
    try {
      return body();
    } catch (...) {
      if (!error_) error_ = std::current_exception();
      form_.SetModalResult(mrCancel);
      return onError;
    }
  }

  static LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK ForwardingProc(HWND, UINT, WPARAM, LPARAM);

 private:
  void CreateWindows();
  void CreateChildren(TWinControl& parent, HWND parentWindow);
  HWND CreateControl(TControl& control, HWND parentWindow);
  void CreatePages(TPageControl& pages, HWND tabWindow);
  HIMAGELIST Glyph(int id);
  HIMAGELIST ImagesOf(TImageList* images);
  void DestroyWindows();

  LRESULT HandleFormMessage(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleCommand(WPARAM, LPARAM);
  LRESULT HandleNotify(NMHDR*);
  void DrawButton(const DRAWITEMSTRUCT& item);
  bool PreTranslate(MSG& msg);
  bool DialogChar(char c);
  void SyncActiveControl();
  TWinControl* ActiveControl();
  TButton* CancelButton() const;
  void SwitchPage(bool forward);

  TCustomForm& form_;
  std::unique_ptr<WindowClass> formClass_, panelClass_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<GdiObject> font_;
  std::vector<std::unique_ptr<Peer>> peers_;
  std::map<HWND, Peer*> byWindow_;
  std::map<HWND, WNDPROC> forwarded_;
  std::map<int, std::unique_ptr<ImageListHandle>> glyphs_;
  std::map<TImageList*, std::unique_ptr<ImageListHandle>> imageLists_;
  std::exception_ptr error_;
  bool syncing_ = false;

  friend class Peer;
};

FormWindow* g_creating = nullptr;  // the form whose window is being created right now

FormWindow* FromWindow(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(root ? root : hwnd, GWLP_USERDATA));
  return self ? self : g_creating;
}

// ---------------------------------------------------------------------------------------
// Peer

void Peer::SetText(const std::string& text) {
  if (!hwnd_) return;
  if (kind_ == WindowKind::Edit) {
    // The program's text is not the user's edit: the modified flag stays as it was, and
    // the byte limit is the user's limit only.
    const bool modified = SendMessageA(hwnd_, EM_GETMODIFY, 0, 0) != 0;
    reverting_ = true;
    SetWindowTextA(hwnd_, text.c_str());
    reverting_ = false;
    SendMessageA(hwnd_, EM_SETMODIFY, modified, 0);
    EditAccepted();
    return;
  }
  SetWindowTextA(hwnd_, text.c_str());
  if (kind_ == WindowKind::TabSheet) {
    auto* sheet = dynamic_cast<TTabSheet*>(control_);
    if (sheet && sheet->PageControl()) {
      if (Peer* pages = form_.PeerOf(sheet->PageControl())) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        std::string copy = text;
        item.pszText = copy.data();
        SendMessageA(pages->hwnd(), TCM_SETITEMA, static_cast<WPARAM>(sheet->PageIndex()), reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  if (auto* label = dynamic_cast<TLabel*>(control_); label && label->AutoSize) form_.SizeLabel(*label);
  if (kind_ == WindowKind::OwnerDrawButton) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Peer::Focus() {
  // Telling the form which control has the focus already is no move.
  if (!hwnd_ || form_.syncing_) return;
  if (GetFocus() != hwnd_) ::SetFocus(hwnd_);
  if (kind_ == WindowKind::Edit) SendMessageA(hwnd_, EM_SETSEL, 0, -1);
}

void Peer::PropertyChanged(ControlProperty what) {
  if (!hwnd_ || !control_) return;
  switch (what) {
    case ControlProperty::Bounds:
      if (kind_ != WindowKind::Form) {
        MoveWindow(hwnd_, control_->Left(), control_->Top(), control_->Width(), control_->Height(), TRUE);
      } else {
        SetWindowPos(hwnd_, nullptr, control_->Left(), control_->Top(), control_->Width(), control_->Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case ControlProperty::Visible:
      if (kind_ != WindowKind::Form && kind_ != WindowKind::TabSheet) {
        ShowWindow(hwnd_, control_->Visible() ? SW_SHOWNA : SW_HIDE);
      }
      break;
    case ControlProperty::Enabled:
      EnableWindow(hwnd_, control_->Enabled());
      break;
    case ControlProperty::ActivePage:
      if (auto* pages = dynamic_cast<TPageControl*>(control_)) form_.ShowActivePage(*pages);
      break;
    case ControlProperty::Glyph:
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case ControlProperty::PasswordChar:
      if (auto* edit = dynamic_cast<TCustomEdit*>(control_)) {
        SendMessageA(hwnd_, EM_SETPASSWORDCHAR, static_cast<BYTE>(edit->PasswordChar()), 0);
        InvalidateRect(hwnd_, nullptr, TRUE);
      }
      break;
    default:
      break;
  }
}

void Peer::EditChanged() {
  auto* edit = dynamic_cast<TCustomEdit*>(control_);
  if (reverting_ || !edit) return;
  const std::string text = WindowText(hwnd_);
  if (edit->MaxLength() <= 0 || text.size() <= static_cast<std::size_t>(edit->MaxLength())) {
    EditAccepted();
    return;
  }
  // The edit is complete when EN_CHANGE arrives, so putting the old text back here is safe.
  reverting_ = true;
  SetWindowTextA(hwnd_, lastText_.c_str());
  SendMessageA(hwnd_, EM_SETMODIFY, lastModified_, 0);
  SendMessageA(hwnd_, EM_SETSEL, lastSelStart_, lastSelEnd_);
  reverting_ = false;
  MessageBeep(MB_OK);
}

// ---------------------------------------------------------------------------------------
// FormWindow: creation

FormWindow::FormWindow(TCustomForm& form) : form_(form) {
  static bool commonControls = false;
  if (!commonControls) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    commonControls = InitCommonControlsEx(&icc) != FALSE;
  }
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

void FormWindow::CreateWindows() {
  HWND owner = nullptr;
  if (form_.ParentWindow() && IsWindow(reinterpret_cast<HWND>(form_.ParentWindow()))) {
    owner = GetAncestor(reinterpret_cast<HWND>(form_.ParentWindow()), GA_ROOT);
  }
  auto formPeer = std::make_unique<Peer>(*this, form_, WindowKind::Form);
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
  peers_.push_back(std::move(formPeer));
  if (form_.BorderStyle == TBorderStyle::Dialog) {
    // A dialog frame can be neither sized nor minimised nor maximised.
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) DeleteMenu(menu, command, MF_BYCOMMAND);
  }
  CreateChildren(form_, hwnd);
}

WindowKind KindOf(const TControl& c) {
  if (dynamic_cast<const TPageControl*>(&c)) return WindowKind::PageControl;
  if (dynamic_cast<const TTabSheet*>(&c)) return WindowKind::TabSheet;
  if (dynamic_cast<const TGroupBox*>(&c) || dynamic_cast<const TRadioGroup*>(&c)) return WindowKind::GroupBox;
  if (dynamic_cast<const TLabel*>(&c)) return WindowKind::Label;
  if (dynamic_cast<const TCustomEdit*>(&c)) return WindowKind::Edit;
  if (dynamic_cast<const TCheckBox*>(&c)) return WindowKind::CheckBox;
  if (dynamic_cast<const TRadioButton*>(&c)) return WindowKind::RadioButton;
  if (dynamic_cast<const TBitBtn*>(&c)) return WindowKind::OwnerDrawButton;
  if (dynamic_cast<const TButton*>(&c)) return WindowKind::Button;
  return WindowKind::Panel;
}

int ControlId(const TControl& control) {
  const TComponent* owner = control.Owner();
  if (!owner) return 0;
  for (std::size_t i = 0; i < owner->ComponentCount(); ++i) {
    if (owner->Components(i) == &control) return kFirstControlId + static_cast<int>(i);
  }
  return 0;
}

void FormWindow::CreateChildren(TWinControl& parent, HWND parentWindow) {
  // In tab order, so that the windows' own order (z-order) agrees with it.
  for (TControl* child : parent.TabOrderedControls()) {
    if (dynamic_cast<TTabSheet*>(child)) continue;  // made by their page control
    HWND hwnd = CreateControl(*child, parentWindow);
    if (auto* pages = dynamic_cast<TPageControl*>(child)) {
      CreatePages(*pages, hwnd);
    } else if (auto* win = dynamic_cast<TWinControl*>(child)) {
      CreateChildren(*win, hwnd);
    }
  }
}

HWND FormWindow::CreateControl(TControl& control, HWND parentWindow) {
  const WindowKind kind = KindOf(control);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const char* windowClass = "STATIC";
  if (control.Visible()) style |= WS_VISIBLE;
  if (!control.Enabled()) style |= WS_DISABLED;
  if (control.TabStop()) style |= WS_TABSTOP;
  switch (kind) {
    case WindowKind::PageControl:
      windowClass = WC_TABCONTROLA;
      style |= WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case WindowKind::TabSheet:
    case WindowKind::Panel:
      windowClass = kPanelClass;
      style |= WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case WindowKind::GroupBox:
      windowClass = "BUTTON";
      style |= BS_GROUPBOX;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case WindowKind::Label:
      style |= SS_LEFT;
      break;
    case WindowKind::Edit: {
      windowClass = "EDIT";
      style |= ES_AUTOHSCROLL;
      exStyle |= WS_EX_CLIENTEDGE;
      if (dynamic_cast<TMemo*>(&control)) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
      if (static_cast<TCustomEdit&>(control).PasswordChar()) style |= ES_PASSWORD;
      break;
    }
    case WindowKind::CheckBox:
      windowClass = "BUTTON";
      style |= BS_AUTOCHECKBOX;
      break;
    case WindowKind::RadioButton:
      windowClass = "BUTTON";
      style |= BS_AUTORADIOBUTTON;
      break;
    case WindowKind::Button:
      windowClass = "BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    case WindowKind::OwnerDrawButton:
      windowClass = "BUTTON";
      style |= BS_OWNERDRAW;
      break;
    case WindowKind::Form:
      break;
  }
  const std::string text = control.Text();
  auto peer = std::make_unique<Peer>(*this, control, kind);
  HWND hwnd = CreateWindowExA(exStyle, windowClass, text.c_str(), style, control.Left(), control.Top(),
                              control.Width(), control.Height(), parentWindow,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control))), ThisModule(), nullptr);
  if (!hwnd) throw std::runtime_error("cannot create the window of " + control.Name());
  peer->SetWindow(hwnd);
  Peer* raw = peer.get();
  byWindow_[hwnd] = raw;
  peers_.push_back(std::move(peer));
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);

  // Native containers send their children's notifications to themselves; they go on to the
  // form, where every control's notification is handled.
  if (kind == WindowKind::PageControl || kind == WindowKind::GroupBox) {
    forwarded_[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForwardingProc)));
  }
  if (auto* edit = dynamic_cast<TCustomEdit*>(&control)) {
    const bool modified = edit->Modified();
    if (edit->PasswordChar()) SendMessageA(hwnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(edit->PasswordChar()), 0);
    SendMessageA(hwnd, EM_SETMODIFY, modified, 0);
  }
  if (auto* check = dynamic_cast<TCheckBox*>(&control)) SendMessageA(hwnd, BM_SETCHECK, check->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  if (auto* radio = dynamic_cast<TRadioButton*>(&control)) SendMessageA(hwnd, BM_SETCHECK, radio->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  control.AttachPeer(raw);
  if (kind == WindowKind::Edit) raw->EditAccepted();
  if (auto* label = dynamic_cast<TLabel*>(&control); label && label->AutoSize) SizeLabel(*label);
  return hwnd;
}

void FormWindow::CreatePages(TPageControl& pages, HWND tabWindow) {
  if (HIMAGELIST images = ImagesOf(pages.Images())) SendMessageA(tabWindow, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  for (std::size_t i = 0; i < pages.PageCount(); ++i) {
    TTabSheet& sheet = *pages.Pages(i);
    std::string caption = sheet.Caption();
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = caption.data();
    item.iImage = sheet.ImageIndex();
    SendMessageA(tabWindow, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // The sheets fill the page area that the tabs leave.
  RECT area;
  GetClientRect(tabWindow, &area);
  SendMessageA(tabWindow, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  for (std::size_t i = 0; i < pages.PageCount(); ++i) {
    TTabSheet& sheet = *pages.Pages(i);
    sheet.SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    HWND sheetWindow = CreateControl(sheet, tabWindow);
    ShowWindow(sheetWindow, SW_HIDE);
    CreateChildren(sheet, sheetWindow);
  }
  ShowActivePage(pages);
}

void FormWindow::ShowActivePage(TPageControl& pages) {
  Peer* tabs = PeerOf(&pages);
  if (!tabs) return;
  const int active = pages.ActivePageIndex();
  if (static_cast<int>(SendMessageA(tabs->hwnd(), TCM_GETCURSEL, 0, 0)) != active) {
    SendMessageA(tabs->hwnd(), TCM_SETCURSEL, static_cast<WPARAM>(active), 0);
  }
  HWND focus = GetFocus();
  bool focusHidden = false;
  for (std::size_t i = 0; i < pages.PageCount(); ++i) {
    Peer* sheet = PeerOf(pages.Pages(i));
    if (!sheet) continue;
    const bool show = static_cast<int>(i) == active;
    if (!show && (sheet->hwnd() == focus || IsChild(sheet->hwnd(), focus))) focusHidden = true;
    ShowWindow(sheet->hwnd(), show ? SW_SHOWNA : SW_HIDE);
  }
  // The focus never stays in a page that went behind.
  if (focusHidden) {
    form_.SetActiveControl(&pages);
    tabs->Focus();
  }
}

void FormWindow::SizeLabel(TLabel& label) {
  Peer* peer = PeerOf(&label);
  if (!peer) return;
  const std::string text = label.Caption();
  HDC dc = GetDC(peer->hwnd());
  HGDIOBJ old = SelectObject(dc, Font());
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(peer->hwnd(), dc);
  if (r.right != label.Width() || r.bottom != label.Height()) label.SetBounds(label.Left(), label.Top(), r.right, r.bottom);
}

HIMAGELIST FormWindow::Glyph(int id) {
  auto& slot = glyphs_[id];
  if (!slot) {
    slot = std::make_unique<ImageListHandle>(NewImageList());
    if (slot->handle) AddPicture(slot->handle, id);
  }
  return slot->handle;
}

HIMAGELIST FormWindow::ImagesOf(TImageList* images) {
  if (!images) return nullptr;
  auto& slot = imageLists_[images];
  if (!slot) {
    slot = std::make_unique<ImageListHandle>(NewImageList());
    if (slot->handle) {
      for (int id : images->ImageResources) AddPicture(slot->handle, id);
    }
  }
  return slot->handle;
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
    if ((*it)->kind() != WindowKind::Form) (*it)->Destroy();
  }
  peers_.clear();
  byWindow_.clear();
  hwnd_ = nullptr;
  glyphs_.clear();
  imageLists_.clear();
}

// ---------------------------------------------------------------------------------------
// FormWindow: the modal run

int FormWindow::Run() {
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  HWND previouslyActive = GetActiveWindow();
  int result = mrCancel;
  {
    DisabledWindows disabled(hwnd_, owner);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // The foreground is not always ours to take (another program may hold it), but the
    // thread's own active window and focus always are.
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    if (TWinControl* first = form_.ActiveControl(); first && first->CanFocus()) {
      if (Peer* p = PeerOf(first)) ::SetFocus(p->hwnd());
    } else if (TWinControl* next = form_.FindNextControl(nullptr, true, true)) {
      form_.SetActiveControl(next);
    }
    while (form_.ModalResult() == mrNone && !error_) {
      MSG msg;
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      if (got == 0) {
        // The host's own loop must still see the quit message.
        PostQuitMessage(static_cast<int>(msg.wParam));
        form_.SetModalResult(mrCancel);
        break;
      }
      if (got == -1) {
        form_.SetModalResult(mrCancel);
        break;
      }
      bool handled = false;
      Guard([&] { handled = PreTranslate(msg); return LRESULT{0}; });
      if (!handled) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    result = form_.ModalResult();
    // Enabled again before the form's window goes away, or the system hands the
    // activation to some other program's window.
    disabled.Restore();
  }
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND back = previouslyActive && IsWindow(previouslyActive) && previouslyActive != hwnd_ ? previouslyActive : owner;
  if (back && IsWindow(back)) {
    SetActiveWindow(back);
    SetForegroundWindow(back);
  }
  return result;
}

TWinControl* FormWindow::ActiveControl() {
  SyncActiveControl();
  return form_.ActiveControl();
}

void FormWindow::SyncActiveControl() {
  HWND focus = GetFocus();
  for (HWND w = focus; w && w != hwnd_; w = GetParent(w)) {
    if (Peer* p = PeerOf(w)) {
      if (auto* win = dynamic_cast<TWinControl*>(p->control()); win && win != form_.ActiveControl()) {
        syncing_ = true;
        form_.SetActiveControl(win);
        syncing_ = false;
      }
      return;
    }
  }
}

TButton* FormWindow::CancelButton() const {
  for (const auto& p : peers_) {
    auto* button = dynamic_cast<TButton*>(p->control());
    if (button && button->Cancel && button->Showing() && IsWindowEnabled(p->hwnd())) return button;
  }
  return nullptr;
}

void FormWindow::SwitchPage(bool forward) {
  for (const auto& p : peers_) {
    auto* pages = dynamic_cast<TPageControl*>(p->control());
    if (!pages || !pages->Showing() || pages->PageCount() == 0) continue;
    const int count = static_cast<int>(pages->PageCount());
    pages->SetActivePageIndex((pages->ActivePageIndex() + (forward ? 1 : count - 1)) % count);
    return;
  }
}

// A key the layer handles itself returns true and is not dispatched.
bool FormWindow::PreTranslate(MSG& msg) {
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg.message) {
    case WM_KEYDOWN:
      switch (msg.wParam) {
        case VK_TAB:
          if (ctrl) {
            SwitchPage(!shift);
          } else if (TWinControl* current = ActiveControl()) {
            form_.SelectNext(current, !shift, true);
          } else if (TWinControl* first = form_.FindNextControl(nullptr, !shift, true)) {
            form_.SetActiveControl(first);
          }
          return true;
        case VK_ESCAPE:
          if (TButton* cancel = CancelButton()) cancel->Click();
          return true;
        case VK_RETURN:
          // A focused push button is pressed by Enter; elsewhere Enter becomes a character
          // for the form's key preview.
          if (auto* button = dynamic_cast<TButton*>(ActiveControl())) {
            button->Click();
            return true;
          }
          return false;
        default:
          return false;
      }
    case WM_CHAR: {
      TWinControl* active = ActiveControl();
      char c = static_cast<char>(msg.wParam);
      if (form_.KeyPreview) {
        form_.KeyPress(c);
        if (c == '\0') return true;
        msg.wParam = static_cast<unsigned char>(c);
      }
      // Controls that take no characters let them work as accelerators, as in dialogs.
      if (!dynamic_cast<TCustomEdit*>(active) && static_cast<unsigned char>(c) > ' ' &&
          static_cast<unsigned char>(c) < 0x80) {
        return DialogChar(c);
      }
      return false;
    }
    case WM_SYSCHAR:
      return DialogChar(static_cast<char>(msg.wParam));
    default:
      return false;
  }
}

bool FormWindow::DialogChar(char typed) {
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
  if (!c) return false;
  for (const auto& p : peers_) {
    TControl* control = p->control();
    if (!control || !control->Showing() || !IsWindowEnabled(p->hwnd())) continue;
    if (auto* pages = dynamic_cast<TPageControl*>(control)) {
      for (std::size_t i = 0; i < pages->PageCount(); ++i) {
        if (Accelerator(pages->Pages(i)->Caption()) == c) {
          pages->SetActivePageIndex(static_cast<int>(i));
          return true;
        }
      }
      continue;
    }
    if (dynamic_cast<TTabSheet*>(control) || Accelerator(control->Caption()) != c) continue;
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      if (TWinControl* target = label->FocusControl(); target && target->CanFocus()) {
        form_.SetActiveControl(target);
        target->SetFocus();
        return true;
      }
      continue;
    }
    if (auto* check = dynamic_cast<TCheckBox*>(control)) {
      form_.SetActiveControl(check);
      check->SetChecked(!check->Checked());
      check->Click();
      return true;
    }
    if (auto* button = dynamic_cast<TButtonControl*>(control)) {
      button->Click();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// FormWindow: messages

LRESULT CALLBACK FormWindow::FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
  return self->Guard([&] { return self->HandleFormMessage(hwnd, message, wParam, lParam); });
}

LRESULT CALLBACK FormWindow::PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd) return SendMessageA(root, message, wParam, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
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
      // A group box never paints its inside; the page's face colour shows there.
      if (self) {
        if (Peer* p = self->PeerOf(hwnd); p && p->kind() == WindowKind::GroupBox) {
          RECT r;
          GetClientRect(hwnd, &r);
          FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
          return TRUE;
        }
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
    case WM_COMMAND:
      return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
      return HandleNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_BUTTON) {
        DrawButton(item);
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
          if (Peer* p = PeerOf(active); p && IsWindowVisible(p->hwnd())) {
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

LRESULT FormWindow::HandleCommand(WPARAM wParam, LPARAM lParam) {
  Peer* peer = PeerOf(reinterpret_cast<HWND>(lParam));
  if (!peer || !peer->control()) return 0;
  const UINT code = HIWORD(wParam);
  switch (peer->kind()) {
    case WindowKind::Button:
    case WindowKind::OwnerDrawButton:
    case WindowKind::CheckBox:
    case WindowKind::RadioButton:
      if (code == BN_CLICKED) {
        if (auto* button = dynamic_cast<TButtonControl*>(peer->control())) button->Click();
      }
      break;
    case WindowKind::Edit:
      if (code == EN_CHANGE) peer->EditChanged();
      break;
    default:
      break;
  }
  return 0;
}

LRESULT FormWindow::HandleNotify(NMHDR* header) {
  Peer* peer = PeerOf(header->hwndFrom);
  if (!peer) return 0;
  if (auto* pages = dynamic_cast<TPageControl*>(peer->control()); pages && header->code == TCN_SELCHANGE) {
    pages->SetActivePageIndex(static_cast<int>(SendMessageA(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
  }
  return 0;
}

// A bitmap button: the glyph and the caption side by side in the middle, the way the form
// toolkit lays them out (glyph left, four pixels, caption).
void FormWindow::DrawButton(const DRAWITEMSTRUCT& item) {
  Peer* peer = PeerOf(item.hwndItem);
  auto* button = peer ? dynamic_cast<TBitBtn*>(peer->control()) : nullptr;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const std::string caption = WindowText(item.hwndItem);
  HGDIOBJ oldFont = SelectObject(dc, Font());
  RECT textSize{0, 0, 0, 0};
  if (!caption.empty()) DrawTextA(dc, caption.c_str(), -1, &textSize, DT_CALCRECT | DT_SINGLELINE);
  const int glyphWidth = button && button->Glyph() ? 16 : 0;
  const int gap = glyphWidth && !caption.empty() ? 4 : 0;
  const int total = glyphWidth + gap + textSize.right;
  const int shift = pushed ? 1 : 0;
  int x = r.left + (r.right - r.left - total) / 2 + shift;
  const int midY = (r.top + r.bottom) / 2 + shift;
  if (glyphWidth) {
    if (HIMAGELIST list = Glyph(button->Glyph())) {
      ImageList_DrawEx(list, 0, dc, x, midY - 8, 16, 16, CLR_NONE, CLR_NONE,
                       ILD_TRANSPARENT | (disabled ? ILD_BLEND50 : 0));
    }
    x += glyphWidth + gap;
  }
  if (!caption.empty()) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT t{x, midY - textSize.bottom / 2, x + textSize.right, midY - textSize.bottom / 2 + textSize.bottom};
    DrawTextA(dc, caption.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT | DT_TOP);
  }
  SelectObject(dc, oldFont);
  if (item.itemState & ODS_FOCUS) {
    RECT f = item.rcItem;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The layer's interface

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

SIZE FormFrameExtent(const TCustomForm& form) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, FormStyle(form), FALSE, FormExStyle(form));
  return {r.right - r.left, r.bottom - r.top};
}

int RunModal(TCustomForm& form) {
  int result;
  std::exception_ptr error;
  {
    FormWindow window(form);
    result = window.Run();
    error = window.TakeError();
  }
  // Only now, with every window gone, may the error travel on.
  if (error) std::rethrow_exception(error);
  return result;
}

int LiveObjectCount() { return g_liveObjects; }

void InstallWindowLayer(PictureSource pictures) {
  g_pictures = std::move(pictures);
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetModalRunner([](TCustomForm& form) { return RunModal(form); });
  SetFileDialogRunner([](TOpenDialog& dialog) { return RunOpenFileDialog(dialog); });
}

}  // namespace tav::win32
