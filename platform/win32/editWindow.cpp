// Edit boxes and memos. MaxLength counts bytes of the ANSI code page: an edit that would
// take the text past it is undone, so that no double-byte character is ever cut in half.
#include "platform/win32/windowKinds.h"

namespace tav::win32 {
namespace {

class EditPeer final : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  DWORD ControlStyle() const override {
    DWORD style = 0;
    if (dynamic_cast<const TMemo*>(control_)) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
    if (edit().PasswordChar()) style |= ES_PASSWORD;
    return style;
  }
  void Created() override {
    const bool modified = edit().Modified();
    if (edit().PasswordChar()) SendMessageA(hwnd(), EM_SETPASSWORDCHAR, static_cast<BYTE>(edit().PasswordChar()), 0);
    SendMessageA(hwnd(), EM_SETMODIFY, modified, 0);
  }
  void Attached() override { Accept(); }

  void SetText(const std::string& text) override {
    if (!hwnd()) return;
    // The program's text is not the user's edit: the modified flag stays as it was, and
    // the byte limit is the user's limit only.
    const bool modified = SendMessageA(hwnd(), EM_GETMODIFY, 0, 0) != 0;
    reverting_ = true;
    SetWindowTextA(hwnd(), text.c_str());
    reverting_ = false;
    SendMessageA(hwnd(), EM_SETMODIFY, modified, 0);
    Accept();
  }
  bool GetModified() const override { return hwnd() && SendMessageA(hwnd(), EM_GETMODIFY, 0, 0); }
  void SetModified(bool on) override {
    if (!hwnd()) return;
    SendMessageA(hwnd(), EM_SETMODIFY, on, 0);
    lastModified_ = on;
  }
  void Command(UINT code) override {
    if (code == EN_CHANGE) Changed();
  }

 protected:
  // Entered by the program, the text is selected, so that typing replaces it.
  void Focused() override { SendMessageA(hwnd(), EM_SETSEL, 0, -1); }
  void Apply(ControlProperty what) override {
    if (what != ControlProperty::PasswordChar) return WindowPeer::Apply(what);
    SendMessageA(hwnd(), EM_SETPASSWORDCHAR, static_cast<BYTE>(edit().PasswordChar()), 0);
    InvalidateRect(hwnd(), nullptr, TRUE);
  }

 private:
  const TCustomEdit& edit() const { return static_cast<const TCustomEdit&>(*control_); }

  // The text changed: undo the change when it took the text past MaxLength bytes.
  void Changed() {
    if (reverting_ || !control_) return;
    const std::string text = WindowText(hwnd());
    if (edit().MaxLength() <= 0 || text.size() <= static_cast<std::size_t>(edit().MaxLength())) {
      Accept();
      return;
    }
    // The edit is complete when EN_CHANGE arrives, so putting the old text back here is safe.
    reverting_ = true;
    SetWindowTextA(hwnd(), lastText_.c_str());
    SendMessageA(hwnd(), EM_SETMODIFY, lastModified_, 0);
    SendMessageA(hwnd(), EM_SETSEL, lastSelStart_, lastSelEnd_);
    reverting_ = false;
    MessageBeep(MB_OK);
  }
  // Remembers the text as the last one within the limit.
  void Accept() {
    lastText_ = WindowText(hwnd());
    lastModified_ = SendMessageA(hwnd(), EM_GETMODIFY, 0, 0) != 0;
    SendMessageA(hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&lastSelStart_), reinterpret_cast<LPARAM>(&lastSelEnd_));
  }

  bool reverting_ = false;
  std::string lastText_;
  bool lastModified_ = false;
  DWORD lastSelStart_ = 0, lastSelEnd_ = 0;
};

}  // namespace

const WindowKind kEditKind = {&IsA<TCustomEdit>, "EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, false, false,
                              &NewPeer<EditPeer>};

}  // namespace tav::win32
