#pragma once
// Writing every byte of a buffer to a file descriptor, through interrupted and partial writes.

#include <string_view>

namespace kartivo {

// True when all of `bytes` went to `fd`; false at the first write error (the part written
// before it stays written).
bool writeAll(int fd, std::string_view bytes);

}  // namespace kartivo
