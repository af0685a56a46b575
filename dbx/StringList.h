#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of texts. Also serves as a name=value list: the name is
// everything before the first "=", compared without regard to ASCII case;
// the value is everything after it.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> items) : items_(items) {}

  size_t Count() const { return items_.size(); }
  const std::string& operator[](size_t index) const { return items_.at(index); }
  void Add(std::string item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }
  const std::vector<std::string>& Items() const { return items_; }

  // Index of the first entry named name, or -1.
  int IndexOfName(std::string_view name) const;
  std::string Name(size_t index) const;
  std::string ValueFromIndex(size_t index) const;
  // The value of the first entry named name; empty when there is none.
  std::string Values(std::string_view name) const;
  // A non-empty value replaces the entry in place or is appended at the
  // end; an empty value removes the entry.
  void SetValues(std::string_view name, std::string_view value);

  friend bool operator==(const TStringList&, const TStringList&) = default;

 private:
  std::vector<std::string> items_;
};
