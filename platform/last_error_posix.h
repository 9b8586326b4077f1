// LastError on POSIX, where a thread has no last-error value: nothing to save or put back.
#pragma once

namespace platform {

inline LastError::~LastError() {}
inline void LastError::Save() {}

}  // namespace platform
