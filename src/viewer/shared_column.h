#pragma once
// A column of a recording's samples that copies share until one of them changes (copy on
// write): slot 2 showing slot 1's recording holds no second copy of a long log.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class SharedColumn {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  SharedColumn() = default;
  SharedColumn(std::vector<T> values) : data_(std::make_shared<std::vector<T>>(std::move(values))) {}
  SharedColumn& operator=(std::vector<T> values) {
    data_ = std::make_shared<std::vector<T>>(std::move(values));
    return *this;
  }

  const std::vector<T>& values() const { return data_ ? *data_ : none(); }
  operator const std::vector<T>&() const { return values(); }
  std::size_t size() const { return values().size(); }
  bool empty() const { return values().empty(); }
  const T& operator[](std::size_t i) const { return (*data_)[i]; }
  const T& front() const { return data_->front(); }
  const T& back() const { return data_->back(); }
  const_iterator begin() const { return values().begin(); }
  const_iterator end() const { return values().end(); }

  // This column's own values, copied first when shared.
  std::vector<T>& edit() {
    if (!data_) {
      data_ = std::make_shared<std::vector<T>>();
    } else if (data_.use_count() > 1) {
      data_ = std::make_shared<std::vector<T>>(*data_);
    }
    return *data_;
  }
  void push_back(const T& value) { edit().push_back(value); }
  void reserve(std::size_t n) { edit().reserve(n); }
  void clear() { data_.reset(); }  // the values shared with a copy stay the copy's
  void shrink_to_fit() {
    if (data_ && data_.use_count() == 1) data_->shrink_to_fit();
  }

  friend bool operator==(const SharedColumn& a, const SharedColumn& b) { return a.values() == b.values(); }
  friend bool operator==(const SharedColumn& a, const std::vector<T>& b) { return a.values() == b; }

 private:
  static const std::vector<T>& none() {
    static const std::vector<T> empty;
    return empty;
  }
  std::shared_ptr<std::vector<T>> data_;
};
