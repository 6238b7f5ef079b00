#pragma once
// Writing every byte of a buffer to a file descriptor, through interrupted and partial writes.

#include <cstddef>
#include <string_view>

namespace kartivo {

// True when all of `bytes` went to `fd`; false at the first write error (the part written
// before it stays written, and its length goes to `written` when given).
bool writeAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace kartivo
