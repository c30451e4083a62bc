/*
 * Stores the strings in a vector and reports changes through OnChange once the new contents are in
 * place, so a listener can read the finished list. Calls that throw for a bad index do so before
 * anything is changed or reported.
 */
#include "platform/stringList.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tav {

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) {
    items_ = other.items_;
    Changed();
  }
  return *this;
}

void TStringList::Changed() {
  // Calling an empty std::function would throw, and a list without a listener is normal.
  if (OnChange) OnChange();
}

void TStringList::Set(std::size_t index, std::string item) {
  items_.at(index) = std::move(item);
  Changed();
}

void TStringList::Add(std::string item) {
  items_.push_back(std::move(item));
  Changed();
}

void TStringList::Insert(std::size_t index, std::string item) {
  // An index equal to the count is allowed and appends.
  if (index > items_.size()) throw std::out_of_range("TStringList::Insert");
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  Changed();
}

void TStringList::Delete(std::size_t index) {
  if (index >= items_.size()) throw std::out_of_range("TStringList::Delete");
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void TStringList::Clear() {
  items_.clear();
  Changed();
}

int TStringList::IndexOf(const std::string& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

std::string TStringList::Text() const {
  std::string text;
  for (const auto& item : items_) {
    text += item;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  // Built apart from items_, so text may even refer to one of this list's own items.
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    items.push_back(text.substr(start, i - start));
    // Takes CR LF as one break: "a\r\n\r\nb" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Only an unfinished last line is left over; empty text gives an empty list.
  if (start < text.size()) items.push_back(text.substr(start));
  items_ = std::move(items);
  Changed();
}

}  // namespace tav
