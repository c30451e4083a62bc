// Page controls and their tab sheets: one sheet shown at a time, chosen by its tab.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/control.h"

namespace tav {

class TTabSheet;
class TImageList;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  TAV_CLASS_NAME(TPageControl)

  std::size_t PageCount() const { return pages_.size(); }
  TTabSheet* Pages(std::size_t index) const { return pages_.at(index); }
  // -1 when there are no pages.
  int ActivePageIndex() const { return activePageIndex_; }
  void SetActivePageIndex(int index);  // out of range: ignored
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

 protected:
  void Notification(TComponent* component, Operation operation) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
  int activePageIndex_ = -1;
  TImageList* images_ = nullptr;
};

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner) : TWinControl(owner) {}
  ~TTabSheet() override;
  TAV_CLASS_NAME(TTabSheet)

  // Placing a sheet in a page control also makes the page control its parent.
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

  bool Showing() const override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  int imageIndex_ = -1;
};

}  // namespace tav
