#pragma once
// Copy on write, and a column of a recording's samples that copies share until one of them
// changes it: slot 2 showing slot 1's recording holds no second copy of a long log.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// A value that copies share until one of them changes it: read() gives it (a default one
// when there is none yet), edit() this holder's own, copied first when shared.
template <class T>
class CopyOnWrite {
 public:
  CopyOnWrite() = default;
  explicit CopyOnWrite(T value) : data_(std::make_shared<T>(std::move(value))) {}

  const T& read() const {
    static const T none{};
    return data_ ? *data_ : none;
  }
  T& edit() {
    if (!data_) {
      data_ = std::make_shared<T>();
    } else if (data_.use_count() > 1) {
      data_ = std::make_shared<T>(*data_);
    }
    return *data_;
  }
  void reset() { data_.reset(); }  // a value shared with a copy stays the copy's
  // This holder's own value, or none when there is none or it is shared.
  T* owned() { return data_ && data_.use_count() == 1 ? data_.get() : nullptr; }

 private:
  std::shared_ptr<T> data_;
};

template <class T>
class SharedColumn {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  SharedColumn() = default;
  SharedColumn(std::vector<T> values) : data_(std::move(values)) {}
  SharedColumn& operator=(std::vector<T> values) {
    data_ = CopyOnWrite<std::vector<T>>(std::move(values));
    return *this;
  }

  const std::vector<T>& values() const { return data_.read(); }
  operator const std::vector<T>&() const { return values(); }
  std::size_t size() const { return values().size(); }
  bool empty() const { return values().empty(); }
  const T& operator[](std::size_t i) const { return values()[i]; }
  const T& front() const { return values().front(); }
  const T& back() const { return values().back(); }
  const_iterator begin() const { return values().begin(); }
  const_iterator end() const { return values().end(); }

  // This column's own values, copied first when shared.
  std::vector<T>& edit() { return data_.edit(); }
  void push_back(const T& value) { edit().push_back(value); }
  void reserve(std::size_t n) { edit().reserve(n); }
  void clear() { data_.reset(); }  // the values shared with a copy stay the copy's
  void shrink_to_fit() {
    if (std::vector<T>* own = data_.owned()) own->shrink_to_fit();
  }

  friend bool operator==(const SharedColumn& a, const SharedColumn& b) { return a.values() == b.values(); }
  friend bool operator==(const SharedColumn& a, const std::vector<T>& b) { return a.values() == b; }

 private:
  CopyOnWrite<std::vector<T>> data_;
};
