#pragma once
// A list of texts held in one buffer: entry i is a view into it. A recording's samples are
// tens of thousands of short texts per series; one buffer keeps them without an allocation
// each.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextColumn {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The view stays valid until the column changes.
  std::string_view operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(chars_).substr(begin, ends_[index] - begin);
  }
  std::string_view back() const { return (*this)[size() - 1]; }

  // A text that would take the buffer past 4 GiB is kept empty.
  void push_back(std::string_view text) {
    if (text.size() <= MaxCharacters - chars_.size()) chars_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
  }
  // Lengthens the column with empty texts up to `count` entries (never shortens it).
  void extend(std::size_t count) {
    if (count > ends_.size()) ends_.resize(count, static_cast<std::uint32_t>(chars_.size()));
  }
  // Replaces the last entry.
  void replaceBack(std::string_view text) {
    ends_.pop_back();
    chars_.resize(ends_.empty() ? 0 : ends_.back());
    push_back(text);
  }
  void clear() {
    chars_.clear();
    ends_.clear();
  }
  void reserve(std::size_t entries, std::size_t characters) {
    ends_.reserve(entries);
    chars_.reserve(characters);
  }
  void shrink_to_fit() {
    ends_.shrink_to_fit();
    chars_.shrink_to_fit();
  }
  std::vector<std::string> toStrings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
  }
  bool operator==(const TextColumn&) const = default;

 private:
  static constexpr std::size_t MaxCharacters = 0xFFFFFFFFu;
  std::string chars_;
  std::vector<std::uint32_t> ends_;  // one past the last character of each entry
};
