#include "platform/component.h"

#include <algorithm>

namespace tav {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) {
    owner_->components_.push_back(this);
    owner_->Notification(this, Operation::Insert);
  }
}

TComponent::~TComponent() {
  // Owned components go last first, each taken off the list before it is destroyed so that
  // it does not come back to an owner that is half gone.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
  if (owner_) {
    owner_->RemoveOwned(this);
    owner_->Notification(this, Operation::Remove);
  }
}

void TComponent::RemoveOwned(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

void TComponent::Notification(TComponent* component, Operation operation) {
  if (operation != Operation::Remove) return;
  for (TComponent* c : components_) {
    if (c != component) c->Notification(component, operation);
  }
}

}  // namespace tav
