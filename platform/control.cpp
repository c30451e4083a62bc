/*
 * Keeps the parent links, tab order and peer link of controls consistent. Parent and child point
 * at each other, so SetParent and both destructors update both sides. Setters store the value
 * first and then tell the peer, which can read the new state back. The tab search flattens the
 * nested controls into one list and walks it as a ring.
 */
#include "platform/control.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/form.h"

namespace tav {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // The peer is only notified here; its text is not copied back, since the control is going away.
  if (peer_) peer_->ControlDestroyed();
  peer_ = nullptr;
  if (parent_) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  }
}

std::string TControl::Text() const { return peer_ ? peer_->GetText() : text_; }

void TControl::SetText(const std::string& text) {
  text_ = text;
  if (peer_) peer_->SetText(text);
}

void TControl::SetHint(std::string hint) {
  hint_ = std::move(hint);
  Changed(ControlProperty::Hint);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed(ControlProperty::Bounds);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself and runs before any change, so a refused move leaves
  // the control where it was.
  for (const TControl* p = parent; p; p = p->parent_) {
    if (p == this) throw std::invalid_argument("a control cannot be placed inside itself");
  }
  if (parent_) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) {
    // Counted before the insertion: with two siblings present the newcomer gets 2. An order
    // already set survives a move to another parent.
    if (tabOrder_ < 0) tabOrder_ = static_cast<int>(parent_->controls_.size());
    parent_->controls_.push_back(this);
  }
  Changed(ControlProperty::Parent);
}

void TControl::SetTabOrder(int order) {
  tabOrder_ = order;
  Changed(ControlProperty::TabOrder);
}

void TControl::SetTabStop(bool on) {
  tabStop_ = on;
  Changed(ControlProperty::TabStop);
}

void TControl::SetVisible(bool on) {
  visible_ = on;
  Changed(ControlProperty::Visible);
}

void TControl::SetEnabled(bool on) {
  enabled_ = on;
  Changed(ControlProperty::Enabled);
}

// The recursion ends at a form, which answers true; a chain of parents without a form ends in
// false.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

TCustomForm* TControl::ParentForm() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
  }
  return nullptr;
}

void TControl::AttachPeer(ControlPeer* peer) {
  // Replacing a peer saves the old window's text first; the new peer is not given the stored text
  // here.
  if (peer_ && peer_ != peer) DetachPeer();
  peer_ = peer;
}

void TControl::DetachPeer() {
  if (!peer_) return;
  // Must come before peer_ is cleared, because it reads through that pointer.
  PullFromPeer();
  peer_ = nullptr;
}

void TControl::PullFromPeer() { text_ = peer_->GetText(); }

void TControl::SetFocus() {
  if (peer_) peer_->Focus();
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::~TWinControl() {
  // Children may be owned elsewhere and outlive their parent; they are only let go.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
}

std::vector<TControl*> TWinControl::TabOrderedControls() const {
  std::vector<TControl*> list = controls_;
  // Stability keeps ties in insertion order: orders 1, 0, 1 give second, first, third.
  std::stable_sort(list.begin(), list.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  return list;
}

bool TWinControl::EnabledWithParents() const {
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Enabled()) return false;
  }
  return true;
}

void TWinControl::CollectTabList(std::vector<TWinControl*>& list) const {
  for (TControl* child : TabOrderedControls()) {
    if (auto* win = dynamic_cast<TWinControl*>(child)) {
      // A parent goes in before its own children; controls that are not TWinControl are left out.
      list.push_back(win);
      win->CollectTabList(list);
    }
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward,
                                          bool checkTabStop) const {
  std::vector<TWinControl*> list;
  CollectTabList(list);
  if (list.empty()) return nullptr;
  const std::size_t count = list.size();
  auto found = std::find(list.begin(), list.end(), current);
  // An unknown or null current starts one step outside the range, so the first candidate is the
  // first entry going forward and the last going backward.
  std::size_t start = found != list.end() ? static_cast<std::size_t>(found - list.begin())
                                          : (goForward ? count - 1 : 0);
  // Going round once, the start itself is the last candidate: a lone tab stop finds itself.
  std::size_t i = start;
  do {
    // Adding count before subtracting keeps the unsigned index from wrapping: from 0 of 3,
    // backward gives 2.
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* candidate = list[i];
    if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop())) return candidate;
  } while (i != start);
  return nullptr;
}

}  // namespace tav
