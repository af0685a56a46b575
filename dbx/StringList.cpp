/*
 * Treats each item as a name=value pair split at its first '=', with names compared regardless of
 * case; lookups take the first matching item.
 */
#include "dbx/StringList.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Each char is cast to unsigned char first, because tolower is undefined for negative values
  // other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view NameOf(std::string_view item) {
  const size_t eq = item.find('=');
  return eq == std::string_view::npos ? item : item.substr(0, eq);
}

}  // namespace

int TStringList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    // Items without '=' are never found by name, even when the whole item equals it.
    if (items_[i].find('=') != std::string::npos && EqualsIgnoringCase(NameOf(items_[i]), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string TStringList::Name(size_t index) const { return std::string(NameOf(items_.at(index))); }

std::string TStringList::ValueFromIndex(size_t index) const {
  const std::string& item = items_.at(index);
  const size_t eq = item.find('=');
  // Everything after the first '=' is the value, so "a=b=c" gives "b=c".
  return eq == std::string::npos ? std::string() : item.substr(eq + 1);
}

std::string TStringList::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(static_cast<size_t>(index));
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  // An empty value removes the entry instead of storing "name="; otherwise the first match is
  // replaced in place, or a new entry is appended.
  if (value.empty()) {
    if (index >= 0) items_.erase(items_.begin() + index);
    return;
  }
  std::string entry = std::string(name) + "=" + std::string(value);
  if (index >= 0) {
    items_[static_cast<size_t>(index)] = std::move(entry);
  } else {
    items_.push_back(std::move(entry));
  }
}
