// The string lists of the component model: an ordered list of 8-bit strings with a text
// form of lines, which a control listens to through OnChange.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tav {

// An ordered list of 8-bit strings. Its text form is every item followed by CR LF; setting the
// text splits it at every line break (CR LF, a lone CR or a lone LF), and a final line break
// ends the last item without adding an empty one.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}
  TStringList(const TStringList& other) : items_(other.items_) {}
  TStringList& operator=(const TStringList& other);  // keeps this list's OnChange

  std::size_t Count() const { return items_.size(); }
  const std::string& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<std::string>& Items() const { return items_; }
  void Set(std::size_t index, std::string item);
  void Add(std::string item);
  void Insert(std::size_t index, std::string item);
  void Delete(std::size_t index);
  void Clear();
  // Index of the first item equal to item (byte for byte), or -1.
  int IndexOf(const std::string& item) const;

  std::string Text() const;
  void SetText(const std::string& text);

  bool operator==(const TStringList& other) const { return items_ == other.items_; }

  // Called after every change; the owning control uses it to tell its window.
  std::function<void()> OnChange;

 private:
  void Changed();
  std::vector<std::string> items_;
};
using TStrings = TStringList;

}  // namespace tav
