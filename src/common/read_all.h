#pragma once
// Reading a file descriptor to its end, through interrupted reads.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace kartivo {

// One read(2) of at most `size` bytes, made again when a signal interrupts it before any
// byte came: the number of bytes, 0 at the end, -1 on an error (errno says which).
ssize_t readSome(int fd, void* buffer, std::size_t size);

// Reads `fd` to its end, handing each chunk (at most 64 KiB) to `consume`; a false from
// `consume` stops the reading there. False on a read error, with errno saying which.
bool readToEnd(int fd, const std::function<bool(std::string_view chunk)>& consume);

}  // namespace kartivo
