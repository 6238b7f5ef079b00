#pragma once
// Waiting on the test's side of a pseudo-terminal: what the other side wrote reaches it a
// moment later.

namespace testsupport {

// Bytes waiting to be read on `fd`; 0 for no descriptor.
int queuedBytes(int fd);
// Waits (in real time, at most 2 s) until `fd` has at least `bytes` waiting.
bool waitQueued(int fd, int bytes);
// Whether `fd` becomes readable within `timeoutMs`.
bool waitReadable(int fd, int timeoutMs);

}  // namespace testsupport
