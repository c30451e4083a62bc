/*
 * Keeps a page control's list of sheets and its active index in step with each sheet's pointer
 * back to the control. A sheet joins or leaves through SetPageControl, which calls InsertPage and
 * RemovePage. Both sides hold plain pointers, so each destructor cuts the link from its own end.
 */
#include "platform/pageControl.h"

#include <algorithm>

#include "platform/standardControls.h"

namespace tav {

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

TPageControl::~TPageControl() {
  // Sheets that outlive this point must not call RemovePage on a destroyed control from their own
  // destructor.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
}

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  if (activePageIndex_ < 0) activePageIndex_ = 0;
  Changed(ControlProperty::ActivePage);
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  const int index = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  if (pages_.empty()) {
    activePageIndex_ = -1;
  } else if (index < activePageIndex_ || activePageIndex_ >= static_cast<int>(pages_.size())) {
    // Removing sheet 0 of 3 while 2 is active gives 1, still the same sheet; removing the active
    // last sheet selects the one before it. An active sheet removed from the middle leaves the
    // index alone, so its successor takes over.
    --activePageIndex_;
  }
  Changed(ControlProperty::ActivePage);
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  activePageIndex_ = index;
  Changed(ControlProperty::ActivePage);
}

TTabSheet* TPageControl::ActivePage() const {
  return activePageIndex_ < 0 ? nullptr : pages_[static_cast<std::size_t>(activePageIndex_)];
}

void TPageControl::SetActivePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it != pages_.end()) SetActivePageIndex(static_cast<int>(it - pages_.begin()));
}

void TPageControl::SetImages(TImageList* images) {
  images_ = images;
  Changed(ControlProperty::Images);
}

void TPageControl::Notification(TComponent* component, Operation operation) {
  TWinControl::Notification(component, operation);
  if (operation == Operation::Remove && component == images_) images_ = nullptr;
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == pageControl_) return;
  // Leaves the old control first, so that no sheet is listed in two controls.
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pageControl;
  if (pageControl_) pageControl_->InsertPage(this);
  SetParent(pageControl);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  for (std::size_t i = 0; i < pageControl_->PageCount(); ++i) {
    if (pageControl_->Pages(i) == this) return static_cast<int>(i);
  }
  return -1;
}

void TTabSheet::SetImageIndex(int index) {
  imageIndex_ = index;
  Changed(ControlProperty::ImageIndex);
}

bool TTabSheet::Showing() const {
  return TWinControl::Showing() && (!pageControl_ || pageControl_->ActivePage() == this);
}

}  // namespace tav
