// Components owned by components, the root of the component model.
//
// Contract in short:
//  - A component is owned by the component given to its constructor and is destroyed with
//    it; an owner lists what it owns in the order the components were created. Deleting a
//    component early is allowed: it leaves its owner's list and every reference to it held by
//    components of the same owner (a label's FocusControl, a form's ActiveControl, a page
//    control's Images) is cleared.
//  - Kinds are C++ classes: "is a" is dynamic_cast, ClassName() names the most derived class
//    (each class states its own name with TAV_CLASS_NAME, and so must every form class, since
//    the translator uses it as the section of the form's texts).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tav {

#define TAV_CLASS_NAME(name) \
  std::string ClassName() const override { return #name; }

class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const { return "TObject"; }
};

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  TAV_CLASS_NAME(TComponent)

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }

  // The components this one owns, from 0, in the order they were created.
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(std::size_t index) const { return components_.at(index); }
  // The owned component of that name (exact, byte for byte), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

 protected:
  enum class Operation { Insert, Remove };
  // Told about every component created in or removed from the owner's family: a component
  // holding a reference to another one clears it here. The default passes the notice on to
  // every owned component.
  virtual void Notification(TComponent* component, Operation operation);

 private:
  void RemoveOwned(TComponent* component);
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

}  // namespace tav
