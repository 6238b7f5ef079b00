#pragma once
// A list of texts held in one buffer: entry i is a view into it. A recording's samples are
// tens of thousands of short texts per series; one buffer keeps them without an allocation
// each. Copies share the buffer until one of them changes (copy on write).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/shared_column.h"

class TextColumn {
 public:
  std::size_t size() const { return data().ends.size(); }
  bool empty() const { return data().ends.empty(); }
  // The view stays valid until the column changes.
  std::string_view operator[](std::size_t index) const {
    const Data& d = data();
    const std::size_t begin = index == 0 ? 0 : d.ends[index - 1];
    return std::string_view(d.chars).substr(begin, d.ends[index] - begin);
  }
  std::string_view back() const { return (*this)[size() - 1]; }

  // A text that would take the buffer past 4 GiB is kept empty.
  void push_back(std::string_view text) {
    Data& d = edit();
    if (text.size() <= MaxCharacters - d.chars.size()) d.chars.append(text);
    d.ends.push_back(static_cast<std::uint32_t>(d.chars.size()));
  }
  // Lengthens the column with empty texts up to `count` entries (never shortens it).
  void extend(std::size_t count) {
    if (count <= size()) return;
    Data& d = edit();
    d.ends.resize(count, static_cast<std::uint32_t>(d.chars.size()));
  }
  // Replaces the last entry.
  void replaceBack(std::string_view text) {
    Data& d = edit();
    d.ends.pop_back();
    d.chars.resize(d.ends.empty() ? 0 : d.ends.back());
    push_back(text);
  }
  void clear() { data_.reset(); }  // a buffer shared with a copy stays the copy's
  void reserve(std::size_t entries, std::size_t characters) {
    Data& d = edit();
    d.ends.reserve(entries);
    d.chars.reserve(characters);
  }
  void shrink_to_fit() {
    if (Data* own = data_.owned()) {
      own->ends.shrink_to_fit();
      own->chars.shrink_to_fit();
    }
  }
  std::vector<std::string> toStrings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
  }
  bool operator==(const TextColumn& other) const {
    return data().chars == other.data().chars && data().ends == other.data().ends;
  }

 private:
  static constexpr std::size_t MaxCharacters = 0xFFFFFFFFu;
  struct Data {
    std::string chars;
    std::vector<std::uint32_t> ends;  // one past the last character of each entry
  };
  const Data& data() const { return data_.read(); }
  Data& edit() { return data_.edit(); }
  CopyOnWrite<Data> data_;
};
