// Whether another program holds a file, as far as the host can tell: a lock
// it keeps on the file, or an open that fails for a reason that clears once
// the other program lets go.
#pragma once

namespace kestrel {

// Another process holds a conflicting POSIX record lock or a flock lock on
// the file open on `fd`. Never blocks.
bool held_by_another_process(int fd);

// An open for writing that failed with `error_number` may succeed later
// without anyone changing the file system: the file is busy, not unusable.
bool hold_may_clear(int error_number);

}  // namespace kestrel
